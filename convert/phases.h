// The phases of the conversion run, in the order the run calls them. Each
// works on the session's work areas and files, and on the carried values.
#pragma once

#include <string>
#include <string_view>

#include "convert/run.h"
#include "platform/text.h"

namespace zelvora {

class Session;

// Names of the work and output files, all in the current folder.
inline constexpr const char* kTempText = "temp.txt";
inline constexpr const char* kKmlCopy = "citycoll.txt";
inline constexpr const char* kKmlFile = "citycoll.kml";
inline constexpr const char* kServiceFile = "inp_gps.txt";
inline constexpr const char* kNetworkOut = "pajek.net";

// A latitude or longitude as the outputs write it: the field's 10 wide and 5
// decimals, leading blanks removed.
inline void append_coordinate(std::string& out, double value) { append_number_ltrim(out, value, 10, 5); }

// Makes the structure table and the four empty work tables in areas 1 to 4.
// False (with a message on standard error) when a table could not be made.
bool make_work_tables(Session& session);
// Clears the screen, shows the explanation page and reads the input form.
void page_and_form(Session& session, RunVars& vars);
// Loads the coordinates file into `geo` and the network file into `lines`.
void load_inputs(Session& session, const RunVars& vars);
// Fills `words` and `vertices` from `lines`; marks the head of `lines` deleted.
void parse_network(Session& session);
// Hides deleted records; copies label, name and size from `words` to `geo`.
void pair_labels(Session& session);
// Writes the map document into the echo file "temp.txt".
void write_map_document(Session& session, RunVars& vars);
// Copies the echo file "temp.txt" into `target`, dropping its first line
// break. False when `target` could not be made or not every byte reached it.
enum class CtrlZ { Remove, ToCrLf };
bool copy_echo_file(const std::string& target, CtrlZ treatment);
// Writes the map-service data into the echo file "temp.txt".
void write_map_service(Session& session);
// Writes "pajek.net": the network with map positions for its vertices.
void write_network(Session& session);

// The three tokens of an arc/edge line, split on blanks only, as views into
// `line`. Parsing and the map document both split lines with this.
struct ArcTokens {
  std::string_view vfirst, vsecond, vthird;
};
ArcTokens split_arc_tokens(std::string_view line);

}  // namespace zelvora
