/*
 * Builds the work tables with make_work_tables and then appends a test's records to them in a
 * fixed order: lines, words, geo, then arcs. Each record starts as a blank record, and only its
 * given fields are then assigned.
 */
#include "tests/work_table_fixtures.h"

#include "convert/network_lines.h"

#include <gtest/gtest.h>

#include "convert/phases.h"

namespace zelvora::testing {

void make_work_tables_holding(Session& session, const WorkTableRows& rows) {
  // A failed assert returns from this function only, so the caller must check for a fatal failure
  // itself.
  ASSERT_TRUE(make_work_tables(session));

  Table& lines = session.table(WorkTable::Lines);
  for (std::size_t i = 0; i < rows.lines.size(); ++i) {
    lines.append_blank();
    lines.assign("line", rows.lines[i]);
    // Marks only the first lines_deleted records; with three lines and lines_deleted 2, records 0
    // and 1 are deleted, and a count of zero or below marks none.
    if (static_cast<long>(i) < rows.lines_deleted) lines.mark_deleted();
  }
  Table& words = session.table(WorkTable::Words);
  for (const std::string& line : rows.words) {
    words.append_blank();
    words.assign("line", line);
    // The word field is not taken from the test's rows: it is the label that read_vertex_line
    // finds in the same line.
    words.assign("word", read_vertex_line(line).label);
  }
  // A value that is std::nullopt is not assigned: the field stays blank.
  const auto assign = [](Table& table, std::string_view field, std::optional<double> value) {
    if (value) table.assign(field, *value);
  };
  Table& geo = session.table(WorkTable::Geo);
  for (const GeoRow& row : rows.geo) {
    geo.append_blank();
    assign(geo, "latit", row.latit);
    assign(geo, "longit", row.longit);
    geo.assign("word", row.word);
    geo.assign("size", row.size);
  }
  Table& arcs = session.table(WorkTable::Arcs);
  for (const ArcRow& arc : rows.arcs) {
    arcs.append_blank();
    assign(arcs, "begin", arc.begin);
    assign(arcs, "end", arc.end);
    arcs.assign("weight", arc.weight);
  }
}

}  // namespace zelvora::testing
