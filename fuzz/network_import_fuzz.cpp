// Fuzz target: the fixed-width import of the network file into `lines`,
// followed by the parsing of the vertex block and the arc/edge lines.
//
// Checks: one `lines` record per line read; the records marked deleted are
// exactly a leading run of `lines`; no more `words` records than lines in
// that run and no more `vertices` records than lines after it; every table
// file whole after the tables are closed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/phases.h"
#include "fuzz/fuzz_support.h"
#include "platform/session.h"
#include "platform/table_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelvora;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::LoadedSession loaded(bytes, "latitude,longitude,name,desc\n");
  Session& session = loaded.session;

  Table& lines = session.table(WorkTable::Lines);
  const long expected = static_cast<long>(testing::import_line_count(bytes, import_read_limit(lines.fields())));
  if (lines.count() != expected) fuzz::fail("lines does not hold one record per line");

  parse_network(lines, session.table(WorkTable::Words), session.table(WorkTable::Arcs));

  long marked = 0;
  bool gap = false;
  for (lines.go_top(); !lines.eof(); lines.skip()) {
    if (lines.deleted()) {
      if (gap) fuzz::fail("a deleted record after a live one");
      ++marked;
    } else {
      gap = true;
    }
  }
  if (session.table(WorkTable::Words).count() > marked) fuzz::fail("more vertices than lines in the vertex block");
  if (session.table(WorkTable::Arcs).count() > expected - marked) fuzz::fail("more arcs than lines after the vertex block");

  if (!session.close_all()) fuzz::fail("a table was not written completely");
  if (fuzz::check_table_file("lines.dbf") != expected) fuzz::fail("lines.dbf lost records");
  fuzz::check_table_file("words.dbf");
  fuzz::check_table_file("vertices.dbf");
  return 0;
}
