// The phases of the conversion run, in the order the run calls them. Each
// takes the work tables it reads and writes by name, and the form's answers
// it needs.
#pragma once

#include <string>
#include <string_view>

#include "convert/network_lines.h"
#include "convert/run.h"
#include "convert/vertex_index.h"
#include "platform/echo_copy.h"
#include "platform/session.h"
#include "platform/text.h"

namespace zelvora {

// Names of the work and output files, all in the current folder.
inline constexpr const char* kTempText = "temp.txt";
inline constexpr const char* kKmlCopy = "citycoll.txt";
inline constexpr const char* kKmlFile = "citycoll.kml";
inline constexpr const char* kServiceFile = "inp_gps.txt";
inline constexpr const char* kNetworkOut = "pajek.net";

// Long runs of output are built in one buffer as lines joined with an LF
// before each (see Session::print_lines) and printed a piece of about
// kPrintChunk bytes at a time, so memory stays bounded and calls are few.
inline constexpr std::size_t kPrintChunk = 256 * 1024;
// Prints what `out` holds and empties it.
inline void print_block(Session& session, std::string& out) {
  session.print_lines(out);
  out.clear();
}
// Prints and empties `out` once it holds a piece's worth.
inline void print_block_when_full(Session& session, std::string& out) {
  if (out.size() >= kPrintChunk) print_block(session, out);
}

// Each phase works on the tables it is given, open; where each walk of a
// table starts is set by the phase itself. Which tables are open when, and
// for which phase, is the run's (run.cpp).

// Makes the structure table `temp` and the four work tables `lines`, `words`,
// `geo` and `vertices`, empty, and leaves the four open. False (with a
// message on standard error) when a table could not be made. A file of a
// table's name that is not replaced (Session::can_make) makes it false
// before any file is changed.
bool make_work_tables(Session& session);
// Clears the screen, shows the explanation page and reads the input form.
FormAnswers page_and_form(Session& session);
// Loads the coordinates file into `geo` and the network file into `lines`.
void load_inputs(FileSystem& files, const FormAnswers& answers, Table& geo, Table& lines);
// What parsing found: which coordinate row each vertex number names, for the
// outputs that draw arcs; and, for the user, the lines of sections that are
// not drawn ("*Arcslist", "*Edgeslist", "*Matrix"), which were passed over.
struct ParsedNetwork {
  VertexIndex vertices;
  long lines_not_drawn = 0;
};
// Reads `lines` by the rules of network_lines.h; appends the vertex lines to
// `words` and the arcs and edges after them to `arcs` (`vertices`), whose
// `begin` and `end` hold the ends' vertex numbers (no value for an end that
// is none), and marks the head of `lines` deleted: every line up to and
// including the one that ends the vertex section (all of them when the
// section runs to the end or there is none).
ParsedNetwork parse_network(Table& lines, Table& words, Table& arcs);
// What pairing found for the user: the vertices that have no place on the
// map (no coordinate row, or one that is no place: is_place()) with the
// number and label of the first, and the coordinate rows past the last vertex
// line. A network without vertex lines numbers its rows (VertexIndex), so
// each row is a vertex there and none is left over.
struct Pairing {
  long vertices_without_place = 0;
  std::string first_number;
  std::string first_label;
  long rows_without_vertex = 0;
};
// Copies label, variable name and size from `words` into `geo`, record k into
// record k.
Pairing pair_labels(Table& words, Table& geo);
// The arc and edge lines that the map does not draw, because an end names no
// vertex or a vertex without a place, and the network file's line number of
// the first.
struct LinesLeftOut {
  long count = 0;
  long first_line = 0;
};
// Prints the map document from `geo` and `lines`; what is printed goes
// through the copy rules (EchoCopy, Ctrl-Z removed) straight into
// "citycoll.txt", no echo file between, and the phase then renames that
// "citycoll.kml", replacing an older one. "temp.txt" is erased. When
// "citycoll.txt" could not be made, not every byte reached it, or it could
// not be renamed, "citycoll.kml" is noted as unwritten. Only records of `geo`
// that are places get a placemark, and only arcs whose two ends have one
// (`vertices` says which rows they name) get a line.
LinesLeftOut write_map_document(Session& session, Table& geo, Table& lines, const VertexIndex& vertices,
                                bool values_as_widths);
// Writes the map-service data from `geo` and `arcs` (`vertices`) into the
// echo file "temp.txt" and, as the copy of that echo (EchoCopy, Ctrl-Z to
// CR LF), into "inp_gps.txt". When "inp_gps.txt" could not be made or not
// every byte reached it, it is noted as unwritten. Waypoints and tracks are
// left out as the map document leaves out placemarks and lines.
void write_map_service(Session& session, Table& geo, Table& arcs, const VertexIndex& vertices);
// Writes "pajek.net" from `lines`, `words` and `geo`: the network with map
// positions for its vertices that have a place, and without for the others.
void write_network(Session& session, Table& lines, Table& words, Table& geo);

}  // namespace zelvora
