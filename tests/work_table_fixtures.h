// Work tables as the run's phases find them, filled with a test's records.
// The tables are made as the run makes them (make_work_tables), so they have
// the run's layouts (convert/work_table_layouts.h); a test then gives only the
// records that matter to it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/session.h"

namespace zelvora::testing {

// A record of `geo`; the variable name is left blank, and so is a
// coordinate without a value (std::nullopt), as the import leaves one that
// holds no number.
struct GeoRow {
  std::optional<double> latit = 0;
  std::optional<double> longit = 0;
  std::string word;
  double size = 0;
};

// A record of `vertices`: one arc or edge. An end without a value (std::nullopt)
// is left blank, as parsing leaves an end that is no vertex number.
struct ArcRow {
  std::optional<double> begin = 0;
  std::optional<double> end = 0;
  double weight = 0;
  bool operator==(const ArcRow&) const = default;
};

// What the work tables hold, each table's records in order.
struct WorkTableRows {
  std::vector<std::string> lines;
  long lines_deleted = 0;          // records 1 to this of `lines` are marked deleted
  std::vector<std::string> words;  // each record's `line`; its `word` is the line's label
  std::vector<GeoRow> geo;
  std::vector<ArcRow> arcs;
};

// Makes the work tables in the current folder and fills them with `rows`;
// they are left open. A failure is a fatal test failure.
void make_work_tables_holding(Session& session, const WorkTableRows& rows);

}  // namespace zelvora::testing
