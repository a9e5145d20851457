// Loading: each input file is copied to "temp.txt" and imported from there,
// the coordinates into `geo` (comma-separated) and the network into `lines`
// (one record per line).
#include "convert/phases.h"
#include "platform/byte_files.h"
#include "platform/session.h"

namespace zelvora {

void load_inputs(Session& session, const RunVars& vars) {
  session.select(3);
  Table& geo = session.table();
  erase_file(kTempText);
  copy_file(vars.vname, kTempText);
  geo.append_from(kTempText, ImportMode::Delimited);
  // The first row of the coordinates file is its header.
  geo.go_top();
  geo.mark_deleted();
  geo.pack();
  geo.go_top();

  session.select(1);
  erase_file(kTempText);
  copy_file(vars.vpajek, kTempText);
  session.table().append_from(kTempText, ImportMode::Fixed);
}

}  // namespace zelvora
