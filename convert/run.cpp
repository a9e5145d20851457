// The conversion run: the phases in their fixed order. The tables each phase
// is given are opened and closed here, and every end of the run, Abort's too,
// comes back here for its exit status.
#include "convert/run.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "convert/phases.h"
#include "platform/folder_hold.h"
#include "platform/session.h"

namespace zelvora {

namespace {

// The current folder as messages name it; "." when it has no path any more.
std::string current_folder_name() {
  std::error_code ec;
  const std::string folder = std::filesystem::current_path(ec).string();
  return folder.empty() ? "." : folder;
}

// Every table, echo file and output goes into the current folder; when it
// cannot be written the run would do nothing useful, so it stops at once.
// The test is a real one (see FileSystem::try_folder_write), so a read-only
// file system or a removed folder is caught whatever the permissions say.
bool folder_is_writable(FileSystem& files) {
  const std::string why_not = files.try_folder_write();
  if (why_not.empty()) return true;
  std::cerr << "zelvora: cannot write in the folder " << current_folder_name() << ": " << why_not << "\n";
  return false;
}

// The folder is the run's own from before its first file until it ends: a
// second run at the same time would replace the first's work tables and
// outputs under it. A run that finds the folder held stops before it touches
// anything. Where the folder cannot be held (see FolderHold), the run goes on.
bool folder_is_free(const FolderHold& hold) {
  if (hold.state() != FolderHold::State::Busy) return true;
  std::cerr << "zelvora: another run is using the folder " << current_folder_name()
            << "; nothing was changed. Run again when it has ended, or in another folder.\n";
  return false;
}

// The files the run erases or replaces. Reading an input from one of them
// would destroy it, so the run refuses such a name before touching anything.
constexpr const char* kOwnFiles[] = {kTempText, kKmlCopy, kKmlFile, kServiceFile, kNetworkOut};

bool input_is_own_file(FileSystem& files, const std::string& input) {
  if (input.empty()) return false;
  for (const char* own : kOwnFiles) {
    if (input == own || files.same_file(input, own)) {
      std::cerr << "zelvora: " << input << " is one of this program's own output or work files ("
                << kTempText << ", " << kKmlCopy << ", " << kKmlFile << ", " << kServiceFile << ", " << kNetworkOut
                << ") and would be overwritten. Rename the file and run again.\n";
      return true;
    }
  }
  return false;
}

// A run whose files did not all reach the disk (a full disk, a file size
// limit, an output name taken by a folder) must not pass for a good one: the
// files are named on standard error and the exit status says so.
bool all_written(const Session& session) {
  if (session.unwritten().empty()) return true;
  std::cerr << "zelvora: these files could not be written completely, so the outputs are not to be trusted:";
  for (const std::string& file : session.unwritten()) std::cerr << " " << file;
  std::cerr << "\n";
  return false;
}

// "1 row", "3 rows".
std::string count_of(long count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// What the outputs leave out is named once, at the end, where the console's
// last lines do not push it out of sight: the lines of sections that are not
// drawn, the arc and edge lines whose ends have no place, the vertices
// without a place, and the coordinate rows that pair with no vertex line.
// Like the error dialogue's question, the note goes past the console, on
// lines of its own. The run did what the files allow: the exit status stays 0.
void tell_left_out(Console& console, const FormAnswers& answers, const ParsedNetwork& network, const Pairing& pairing,
                   const LinesLeftOut& lines) {
  if (network.lines_not_drawn == 0 && lines.count == 0 && pairing.vertices_without_place == 0 &&
      pairing.rows_without_vertex == 0) {
    return;
  }
  console.begin_question();
  if (network.lines_not_drawn != 0) {
    std::cerr << "zelvora: " << count_of(network.lines_not_drawn, "line", "lines")
              << " of *Arcslist, *Edgeslist or *Matrix sections in " << answers.network_file
              << (network.lines_not_drawn == 1 ? " was" : " were")
              << " passed over: only the lines of *Arcs and *Edges sections are drawn.\n";
  }
  if (lines.count != 0) {
    std::cerr << "zelvora: " << count_of(lines.count, "arc or edge line", "arc and edge lines") << " of "
              << answers.network_file << (lines.count == 1 ? " was" : " were")
              << " not drawn, as an end names no vertex or a vertex without a place on the map; the first is line "
              << lines.first_line << ".\n";
  }
  if (pairing.vertices_without_place != 0) {
    std::cerr << "zelvora: " << count_of(pairing.vertices_without_place, "vertex has", "vertices have")
              << " no place on the map (no row in " << answers.coordinates_file
              << ", or a latitude or longitude that is no number); the first is " << pairing.first_number << " \""
              << pairing.first_label << "\".\n";
  }
  if (pairing.rows_without_vertex != 0) {
    std::cerr << "zelvora: " << count_of(pairing.rows_without_vertex, "row", "rows") << " of "
              << answers.coordinates_file << (pairing.rows_without_vertex == 1 ? " pairs" : " pair")
              << " with no vertex line of " << answers.network_file
              << ": each that is a place is drawn without a name.\n";
  }
}

// Abort in the error dialogue unwinds to here (see Session::report). What is
// open is closed as it stands, every table with its header written; no
// message is added to the dialogue's.
int end_aborted_run(Session& session) {
  session.echo_copy(nullptr);  // a copy was the phase's own, closed as the phase was left
  session.close_all();
  session.echo_off();
  session.console().flush();
  return kExitAbort;
}

// The run on a folder it holds, its phases in their order.
int run_phases(Session& session, RunObserver* observer) {
  const auto done = [observer](std::string_view phase) {
    if (observer != nullptr) observer->phase_done(phase);
  };
  FileSystem& files = session.files();
  if (!folder_is_writable(files)) return kExitRefused;
  if (!make_work_tables(session)) {
    session.close_all();
    return kExitRefused;
  }
  const FormAnswers answers = page_and_form(session);
  if (input_is_own_file(files, answers.network_file) || input_is_own_file(files, answers.coordinates_file)) {
    session.close_all();
    return kExitRefused;
  }
  done("tables-and-form");

  Table& lines = session.table(WorkTable::Lines);
  Table& words = session.table(WorkTable::Words);
  Table& geo = session.table(WorkTable::Geo);
  Table& arcs = session.table(WorkTable::Arcs);

  load_inputs(files, answers, geo, lines);
  done("load-inputs");
  const ParsedNetwork network = parse_network(lines, words, arcs);
  done("parse-network");
  const Pairing pairing = pair_labels(words, geo);
  done("pair-labels");
  const LinesLeftOut lines_left_out =
      write_map_document(session, geo, lines, network.vertices, answers.values_as_widths);
  session.close_all();
  done("map-document");

  // Each of the last two outputs reads its tables opened afresh.
  session.open(WorkTable::Geo);
  session.open(WorkTable::Arcs);
  write_map_service(session, geo, arcs, network.vertices);
  session.close_all();
  done("map-service");
  session.open(WorkTable::Lines);
  session.open(WorkTable::Words);
  session.open(WorkTable::Geo);
  write_network(session, lines, words, geo);
  session.close_all();
  session.echo_off();
  session.console().flush();
  done("network-file");

  tell_left_out(session.console(), answers, network, pairing, lines_left_out);
  return all_written(session) ? kExitOk : kExitIncomplete;
}

}  // namespace

int run_conversion(Session& session, RunObserver* observer) {
  const FolderHold hold = FolderHold::take();
  if (!folder_is_free(hold)) return kExitRefused;
  try {
    return run_phases(session, observer);
  } catch (const RunAborted&) {
    return end_aborted_run(session);
  }
}

}  // namespace zelvora
