// The map-service data: a header row, one waypoint row per `geo` record that
// is a place and a two-row track per record of `arcs` (`vertices`) whose ends
// are both vertices with a place, as the map document draws them, echoed into "temp.txt" as
// nine comma-separated fields a row, for the GPS service's data-input form.
// In the same pass it goes through the copy rules (EchoCopy, Ctrl-Z to CR LF)
// into "inp_gps.txt", so the echo file is not read back.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "convert/geo_ends.h"
#include "convert/phases.h"
#include "convert/work_table_layouts.h"
#include "platform/session.h"
#include "platform/text.h"

namespace zelvora {

namespace {

// The size as the service shows it: trailing zeros of the decimals dropped,
// the decimal point always kept ("3.", "0.", "2.5").
std::string size_text(double size) {
  const std::string text = number_text(size, 12, 5);
  std::size_t length = text.size();
  while (length > 0 && text[length - 1] == '0') --length;
  return ltrim(std::string_view(text).substr(0, length));
}

// The label up to its first comma ("Paris, France" names "Paris"); without a
// comma the whole label, trailing blanks removed. Leading blanks stay.
std::string_view name_of(std::string_view word) {
  const std::size_t comma = word.find(',');
  if (comma != std::string_view::npos) return word.substr(0, comma);
  return rtrim_view(word);
}

// Appends an LF and the track row of end `end`: its coordinates, then `rest`
// and `tail`.
void append_track_row(std::string& out, const GeoEnds& ends, std::size_t end, std::string_view rest,
                      std::string_view tail) {
  out += "\nT,";
  ends.append_latit(out, end);
  out += ',';
  ends.append_longit(out, end);
  out += rest;
  out += tail;
}

// Appends the natural logarithm of weight + 1 with two decimals; "0" when
// the sum has no logarithm.
void append_log(std::string& out, double weight) {
  const double sum = weight + 1;
  if (sum > 0) {
    append_number_ltrim(out, std::log(sum), 10, 2);
  } else {
    out += '0';
  }
}

// The rows are built as lines joined with an LF before each (see
// Session::print_lines), as the tracks are.
void print_waypoints(Session& session, Table& geo) {
  const int latit_field = geo.field_index("latit");
  const int longit_field = geo.field_index("longit");
  const int word_field = geo.field_index("word");
  const int size_field = geo.field_index("size");
  std::string out;
  for (geo.go_top(); !geo.eof(); geo.skip()) {
    if (!is_place(geo, latit_field, longit_field)) continue;
    const std::string size = size_text(geo.number_at(size_field));
    out += "\nW,";
    append_coordinate(out, geo.number_at(latit_field));
    out += ',';
    append_coordinate(out, geo.number_at(longit_field));
    out += ',';
    out.append(alltrim_view(name_of(geo.text_at(word_field))));
    out.append(",number = ").append(size).append(",red,").append(size).append(",,");
    print_block_when_full(session, out);
  }
  print_block(session, out);
}

// The two-row track of each record of `arcs` from where it stands, written a
// batch at a time (walk_arc_batches), each arc kept with its weight until its
// batch is written. An arc whose ends are not both vertices with a place has
// none.
class Tracks {
 public:
  Tracks(Session& session, Table& arcs, const VertexIndex& vertices, std::string& out)
      : session_(session),
        arcs_(arcs),
        vertices_(vertices),
        begin_field_(arcs.field_index("begin")),
        end_field_(arcs.field_index("end")),
        weight_field_(arcs.field_index("weight")),
        out_(out) {}

  bool at_end() const { return arcs_.eof(); }
  void read(GeoEnds& ends) {
    ends.add(vertices_.row(vertex_number(arcs_.number_at(begin_field_))));
    ends.add(vertices_.row(vertex_number(arcs_.number_at(end_field_))));
    weights_.push_back(arcs_.number_at(weight_field_));
    arcs_.skip();
  }
  // The rows are built as lines joined with an LF before each (see
  // Session::print_lines); a pair's rows share everything after the
  // coordinates.
  void write(const GeoEnds& ends, std::size_t arc) {
    const std::size_t first = 2 * arc;
    const std::size_t second = 2 * arc + 1;
    if (!ends.has_place(first) || !ends.has_place(second)) return;
    rest_.clear();
    rest_ += ',';
    rest_ += name_of(ends.word(first));
    rest_ += "---";
    rest_ += name_of(ends.word(second));
    rest_.append(",weight = ");
    append_number_ltrim(rest_, weights_[arc], 16, 0);
    rest_.append(",,,");
    append_log(rest_, weights_[arc]);
    append_track_row(out_, ends, first, rest_, ",");
    append_track_row(out_, ends, second, rest_, ",1\n");
    print_block_when_full(session_, out_);
  }
  void end_batch() {
    print_block(session_, out_);
    weights_.clear();
  }

 private:
  Session& session_;
  Table& arcs_;
  const VertexIndex& vertices_;
  const int begin_field_;
  const int end_field_;
  const int weight_field_;
  std::string& out_;
  std::vector<double> weights_;  // the weight of each arc of the batch
  std::string rest_;             // what a pair's rows share
};

// The rows come out in the order of `arcs`.
void print_tracks(Session& session, Table& arcs, Table& geo, const VertexIndex& vertices) {
  std::string out;
  Tracks tracks(session, arcs, vertices, out);
  GeoEnds ends;
  arcs.go_top();
  walk_arc_batches(tracks, ends, geo);
}

}  // namespace

void write_map_service(Session& session, Table& geo, Table& arcs, const VertexIndex& vertices) {
  session.files().erase(kTempText);
  session.echo_on(kTempText);
  EchoCopy service(session.files(), kServiceFile, CtrlZ::ToCrLf);
  session.echo_copy(&service);
  session.print("type,latitude,longitude,name,desc,color,n,width,end_track");
  print_waypoints(session, geo);
  session.print();
  print_tracks(session, arcs, geo, vertices);
  session.echo_copy(nullptr);
  session.echo_off();
  if (!service.close()) session.note_unwritten(kServiceFile);
}

}  // namespace zelvora
