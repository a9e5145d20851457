// The map-service data: a header row, one waypoint row per `geo` record and a
// two-row track per `vertices` record, echoed into "temp.txt" as nine
// comma-separated fields a row, for the data-input form of the GPS service.
// In the same pass it goes through the copy rules (EchoCopy, Ctrl-Z to CR LF)
// into "inp_gps.txt", so the echo file is not read back.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "convert/geo_ends.h"
#include "convert/phases.h"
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

// The `geo` records at the arc ends are looked up a batch of arcs at a time
// (geo_ends.h); the rows come out in the order of `arcs`.
void print_tracks(Session& session, Table& arcs, Table& geo) {
  const int begin_field = arcs.field_index("begin");
  const int end_field = arcs.field_index("end");
  const int weight_field = arcs.field_index("weight");
  GeoEnds ends;
  std::vector<double> weights;
  std::string rest;
  std::string out;
  arcs.go_top();
  while (!arcs.eof()) {
    ends.clear();
    weights.clear();
    while (!arcs.eof() && !ends.full()) {
      ends.add(arcs.number_at(begin_field));
      ends.add(arcs.number_at(end_field));
      weights.push_back(arcs.number_at(weight_field));
      arcs.skip();
    }
    ends.look_up(geo);
    // The rows are built as lines joined with an LF before each (see
    // Session::print_lines); a pair's rows share everything after the
    // coordinates.
    for (std::size_t k = 0; k < weights.size(); ++k) {
      const std::size_t first = 2 * k;
      const std::size_t second = 2 * k + 1;
      rest.clear();
      rest += ',';
      rest += name_of(ends.word(first));
      rest += "---";
      rest += name_of(ends.word(second));
      rest.append(",weight = ");
      append_number_ltrim(rest, weights[k], 16, 0);
      rest.append(",,,");
      append_log(rest, weights[k]);
      append_track_row(out, ends, first, rest, ",");
      append_track_row(out, ends, second, rest, ",1\n");
      print_block_when_full(session, out);
    }
    print_block(session, out);
  }
}

}  // namespace

bool write_map_service(Session& session) {
  session.open(WorkTable::Geo);
  session.open(WorkTable::Vertices);
  Table& geo = session.table(WorkTable::Geo);
  Table& arcs = session.table(WorkTable::Vertices);

  session.files().erase(kTempText);
  session.echo_on(kTempText);
  EchoCopy service(session.files(), kServiceFile, CtrlZ::ToCrLf);
  session.echo_copy(&service);
  session.print("type,latitude,longitude,name,desc,color,n,width,end_track");
  print_waypoints(session, geo);
  session.print();
  print_tracks(session, arcs, geo);
  session.echo_copy(nullptr);
  session.echo_off();
  session.close_all();
  return service.close();
}

}  // namespace zelvora
