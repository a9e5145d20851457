// Loading: each input file is copied to "temp.txt" and imported from there,
// the coordinates into `geo` (comma-separated) and the network into `lines`
// (one record per line).
#include "convert/phases.h"
#include "platform/byte_files.h"
#include "platform/session.h"

namespace zelvora {

void load_inputs(FileSystem& files, const FormAnswers& answers, Table& geo, Table& lines) {
  files.erase(kTempText);
  copy_file(files, answers.coordinates_file, kTempText);
  geo.append_from(kTempText, ImportMode::Delimited);
  // The first row of the coordinates file is its header.
  geo.go_top();
  geo.mark_deleted();
  geo.pack();

  files.erase(kTempText);
  copy_file(files, answers.network_file, kTempText);
  lines.append_from(kTempText, ImportMode::Fixed);
}

}  // namespace zelvora
