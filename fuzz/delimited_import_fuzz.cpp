// Fuzz target: the comma-separated import of the coordinates file, as the
// loading phase does it (copy to "temp.txt", import into `geo`, the header
// row deleted and the table packed), then every field of every record read.
//
// Checks: one record per line read (less the header row), and a table file
// whose size matches its header after the tables are closed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/phases.h"
#include "fuzz/fuzz_support.h"
#include "platform/session.h"
#include "platform/table_store.h"

namespace zelvora {
namespace {

void read_every_field(Table& table) {
  for (table.go_top(); !table.eof(); table.skip()) {
    for (const FieldDef& field : table.fields()) {
      if (field.type == 'N') {
        (void)table.number(field.name);
      } else {
        (void)table.text(field.name);
      }
    }
  }
}

}  // namespace
}  // namespace zelvora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelvora;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::LoadedSession loaded("", bytes);
  Session& session = loaded.session;

  Table& geo = session.table(WorkTable::Geo);
  const std::size_t lines = testing::import_line_count(bytes, import_read_limit(geo.fields()));
  const long expected = lines == 0 ? 0 : static_cast<long>(lines) - 1;
  if (geo.count() != expected) fuzz::fail("geo does not hold one record per line after the header");
  read_every_field(geo);

  if (!session.close_all()) fuzz::fail("a table was not written completely");
  if (fuzz::check_table_file("geo.dbf") != expected) fuzz::fail("geo.dbf lost records");
  return 0;
}
