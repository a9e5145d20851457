#include "tests/work_table_fixtures.h"

#include <gtest/gtest.h>

#include "convert/phases.h"

namespace zelvora::testing {

void make_work_tables_holding(Session& session, const WorkTableRows& rows) {
  ASSERT_TRUE(make_work_tables(session));

  Table& lines = session.table(WorkTable::Lines);
  for (std::size_t i = 0; i < rows.lines.size(); ++i) {
    lines.append_blank();
    lines.assign("line", rows.lines[i]);
    if (static_cast<long>(i) < rows.lines_deleted) lines.mark_deleted();
  }
  Table& words = session.table(WorkTable::Words);
  for (const std::string& line : rows.words) {
    words.append_blank();
    words.assign("line", line);
  }
  Table& geo = session.table(WorkTable::Geo);
  for (const GeoRow& row : rows.geo) {
    geo.append_blank();
    geo.assign("latit", row.latit);
    geo.assign("longit", row.longit);
    geo.assign("word", row.word);
    geo.assign("size", row.size);
  }
  Table& arcs = session.table(WorkTable::Arcs);
  for (const ArcRow& arc : rows.arcs) {
    arcs.append_blank();
    arcs.assign("begin", arc.begin);
    arcs.assign("end", arc.end);
    arcs.assign("weight", arc.weight);
  }
}

}  // namespace zelvora::testing
