// Pairing: coordinate row k of `geo` takes the label, name and size of vertex
// line k of `words`. Position is the only link between the two files.
#include "convert/phases.h"
#include "platform/session.h"
#include "platform/text.h"

namespace zelvora {

void pair_labels(Session& session) {
  // From here until the network file is written, the head of `lines` that
  // parsing marked deleted stays out of sight.
  session.set_hide_deleted(true);

  Table& words = session.area(2);
  Table& geo = session.area(3);
  session.select(2);
  words.go_top();
  session.select(3);
  geo.go_top();

  // When `words` runs out first it stays on its blank record, so the remaining
  // rows get a blank label and name and size 0.
  while (!geo.eof()) {
    geo.assign("word", rtrim(words.text("word")));
    geo.assign("varname", words.text("varname"));
    geo.assign("size", words.number("size"));
    session.select(2);
    words.skip();
    session.select(3);
    geo.skip();
  }
  geo.go_top();
}

}  // namespace zelvora
