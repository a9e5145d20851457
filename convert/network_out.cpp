// "pajek.net": the network file again, every vertex line rewritten with the
// vertex's position in `geo`, its label and an x, y position made from its
// longitude and latitude; every other line copied, trailing blanks removed.
#include <string>

#include "convert/phases.h"
#include "platform/byte_files.h"
#include "platform/session.h"
#include "platform/text.h"

namespace zelvora {

namespace {

constexpr int kLinesArea = 1;
constexpr int kGeoArea = 2;
constexpr int kWordsArea = 3;
constexpr long kLabelColumns = 40;  // labels are padded to this many characters

// The part of a vertex line kept in the rewritten line: from two characters
// before its first "_FACT" (any letter case) to the end; empty without one.
std::string vertex_tail(const std::string& vline) {
  const long p = pos_first(upper(vline), "_FACT");
  if (p == 0) return {};
  return substr_from(vline, p - 2);
}

// The rewritten vertex line for the current `geo` record and `vline`.
std::string vertex_line(const Table& geo, const std::string& vline) {
  double vlatit = geo.number("latit");
  double vlongit = geo.number("longit");
  vlatit = vlatit + 90;
  vlatit = (180 - vlatit) / 180;
  vlongit = vlongit + 180;
  vlongit = vlongit / 360;
  const std::string vword = rtrim(geo.text("word"));
  return std::to_string(geo.recno()) + " \"" + vword + "\" " +
         blanks(kLabelColumns - static_cast<long>(vword.size())) +
         ltrim(number_text_fit(vlongit + 0.3, 8, 5)) + " " + ltrim(number_text_fit(vlatit, 8, 5)) + " " +
         rtrim(vline);
}

}  // namespace

void write_network(Session& session) {
  session.set_hide_deleted(false);
  session.select(kWordsArea);
  session.open_table("words");
  session.select(kGeoArea);
  session.open_table("geo");
  session.select(kLinesArea);
  session.open_table("lines");
  Table& lines = session.table();
  Table& geo = session.area(kGeoArea);
  Table& words = session.area(kWordsArea);

  // The parsed head of `lines` (the "*Vertices" line up to the line that ended
  // the vertex block) is what is marked deleted; its size bounds the rewrite.
  long v1 = 0;
  lines.for_each([&lines] { return lines.deleted(); }, [&v1] { ++v1; });
  lines.go_top();

  erase_file(kNetworkOut);
  session.echo_on(kNetworkOut);
  session.print(rtrim(lines.text("line")));
  lines.skip();

  while (lines.recno() <= v1 - 1 && !lines.eof()) {
    session.select(kWordsArea);
    const std::string vline = vertex_tail(rtrim(words.text("line")));
    words.skip();
    session.select(kGeoArea);
    session.print(vertex_line(geo, vline));
    geo.skip();
    session.select(kLinesArea);
    lines.skip();
  }

  while (!lines.eof()) {
    session.print(rtrim(lines.text("line")));
    lines.skip();
  }
  session.echo_off();
}

}  // namespace zelvora
