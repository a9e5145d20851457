// The map-service data: a header row, one waypoint row per `geo` record and a
// two-row track per `vertices` record, echoed into "temp.txt" as nine
// comma-separated fields a row, for the data-input form of the GPS service.
#include <cmath>
#include <string>
#include <string_view>

#include "convert/phases.h"
#include "platform/byte_files.h"
#include "platform/session.h"
#include "platform/text.h"

namespace zelvora {

namespace {

constexpr int kGeoArea = 3;
constexpr int kVerticesArea = 4;

// A coordinate field as it is written: 10 wide, 5 decimals, no leading blanks.
std::string coordinate_text(const Table& geo, std::string_view field) {
  return ltrim(number_text(geo.number(field), 10, 5));
}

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
std::string name_of(const Table& geo) {
  const std::string word = geo.text("word");
  const std::size_t comma = word.find(',');
  if (comma != std::string::npos) return word.substr(0, comma);
  return rtrim(word);
}

// The natural logarithm of weight + 1 with two decimals; "0" when the sum has
// no logarithm.
std::string log_text(double weight) {
  const double sum = weight + 1;
  if (sum > 0) return ltrim(number_text(std::log(sum), 10, 2));
  return "0";
}

void print_waypoints(Session& session) {
  session.select(kGeoArea);
  session.open_table("geo");
  Table& geo = session.table();
  while (!geo.eof()) {
    const std::string size = size_text(geo.number("size"));
    session.print("W," + coordinate_text(geo, "latit") + "," + coordinate_text(geo, "longit") + "," +
                  alltrim(name_of(geo)) + ",number = " + size + ",red" + "," + size + ",,");
    geo.skip();
  }
}

void print_tracks(Session& session) {
  session.select(kVerticesArea);
  session.open_table("vertices");
  Table& vertices = session.table();
  Table& geo = session.area(kGeoArea);
  while (!vertices.eof()) {
    const double nfirst = vertices.number("begin");
    const double nsecond = vertices.number("end");
    const double vwidth = vertices.number("weight");

    session.select(kGeoArea);
    geo.go_to(nfirst);
    const std::string vword1 = name_of(geo);
    std::string vlatit = coordinate_text(geo, "latit");
    std::string vlongit = coordinate_text(geo, "longit");
    geo.go_to(nsecond);
    const std::string vword2 = name_of(geo);

    // Both rows of the pair share everything after the coordinates.
    const std::string rest = "," + vword1 + "---" + vword2 + "," + "weight = " +
                             ltrim(number_text(vwidth, 16, 0)) + ",,," + log_text(vwidth);
    session.print("T," + vlatit + "," + vlongit + rest + ",");
    vlatit = coordinate_text(geo, "latit");
    vlongit = coordinate_text(geo, "longit");
    session.print("T," + vlatit + "," + vlongit + rest + ",1");
    session.print();

    session.select(kVerticesArea);
    vertices.skip();
  }
}

}  // namespace

void write_map_service(Session& session) {
  erase_file(kTempText);
  session.echo_on(kTempText);
  session.print("type,latitude,longitude,name,desc,color,n,width,end_track");
  print_waypoints(session);
  session.print();
  print_tracks(session);
  session.echo_off();
  session.close_all();
}

}  // namespace zelvora
