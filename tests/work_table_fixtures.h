// Work tables as the run's phases find them, filled with a test's records.
// The tables are made as the run makes them (make_work_tables), so they have
// the run's layouts (convert/work_table_layouts.h); a test then gives only the
// records that matter to it.
#pragma once

#include <string>
#include <vector>

#include "platform/session.h"

namespace zelvora::testing {

// A record of `geo`; the variable name is left blank.
struct GeoRow {
  double latit = 0;
  double longit = 0;
  std::string word;
  double size = 0;
};

// A record of `vertices`: one arc or edge.
struct ArcRow {
  double begin = 0;
  double end = 0;
  double weight = 0;
  bool operator==(const ArcRow&) const = default;
};

// What the work tables hold, each table's records in order.
struct WorkTableRows {
  std::vector<std::string> lines;
  long lines_deleted = 0;          // records 1 to this of `lines` are marked deleted
  std::vector<std::string> words;  // the `line` field of each record of `words`
  std::vector<GeoRow> geo;
  std::vector<ArcRow> arcs;
};

// Makes the work tables in the current folder and fills them with `rows`;
// they are left open. A failure is a fatal test failure.
void make_work_tables_holding(Session& session, const WorkTableRows& rows);

}  // namespace zelvora::testing
