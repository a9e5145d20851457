// Fuzz target: the whole run on two arbitrary input files, from the work
// tables and the form to the three outputs and the final closing. The
// console's output is not looked at, and the error dialogue answers Ignore to
// every report.
//
// Input layout: the first byte is the answer typed into the form's third
// field; the rest is the network file, then (after the first kSplit line, when
// there is one) the coordinates file.
//
// Checks: the run ends with status 0; the five tables are whole; the outputs
// exist with their fixed first and last bytes; libxml2 reads "citycoll.kml" as
// well-formed XML; "citycoll.txt" is gone.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "convert/run.h"
#include "fuzz/fuzz_support.h"
#include "platform/session.h"

namespace {

constexpr std::string_view kSplit = "\n=====\n";
constexpr std::string_view kKmlStart = "<?xml version=\"1.0\" standalone=\"yes\"?>\n";
constexpr std::string_view kKmlEnd = "</kml>\n";
constexpr std::string_view kServiceStart = "type,latitude,longitude,name,desc,color,n,width,end_track\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelvora;
  if (size == 0) return 0;
  fuzz::clear_folder();
  const char answer = static_cast<char>(data[0]);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = rest.find(kSplit);
  fuzz::put_file("n.net", rest.substr(0, split));
  fuzz::put_file("c.txt", split == std::string_view::npos ? std::string_view() : rest.substr(split + kSplit.size()));

  testing::ScriptedConsole console;
  console.add_keys("n.net");
  console.add_key(KeyKind::Enter);
  console.add_keys("c.txt");
  console.add_key(KeyKind::Enter);
  console.add_keys(std::string_view(&answer, 1));
  testing::AnsweringDialogue dialogue;
  int status = -1;
  {
    Session session(console, dialogue);
    status = zelvora::run_conversion(session);
  }
  if (status == kExitAbort) fuzz::fail("the run aborted although every report was ignored");
  if (status != kExitOk) fuzz::fail("the run did not end with status 0");

  for (const char* table : {"temp.dbf", "lines.dbf", "words.dbf", "geo.dbf", "vertices.dbf"}) {
    fuzz::check_table_file(table);
  }
  const std::string kml = testing::read_file("citycoll.kml");
  if (!kml.starts_with(kKmlStart) || !kml.ends_with(kKmlEnd)) fuzz::fail("citycoll.kml is cut or misplaced");
  if (!testing::xml_error(kml).empty()) fuzz::fail("citycoll.kml is not well-formed XML");
  if (!testing::read_file("inp_gps.txt").starts_with(kServiceStart)) fuzz::fail("inp_gps.txt lost its header row");
  if (!testing::read_file("pajek.net").starts_with('\n')) fuzz::fail("pajek.net does not begin with its line break");
  if (std::filesystem::exists("citycoll.txt")) fuzz::fail("citycoll.txt was left behind");
  return 0;
}
