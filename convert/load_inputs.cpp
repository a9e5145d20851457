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
  session.files().erase(kTempText);
  copy_file(session.files(), vars.vname, kTempText);
  geo.append_from(kTempText, ImportMode::Delimited);
  // The first row of the coordinates file is its header.
  geo.go_top();
  geo.mark_deleted();
  geo.pack();
  geo.go_top();

  session.select(1);
  session.files().erase(kTempText);
  copy_file(session.files(), vars.vpajek, kTempText);
  session.table().append_from(kTempText, ImportMode::Fixed);
}

}  // namespace zelvora
