// Pairing: coordinate row k of `geo` takes the label, name and size of vertex
// line k of `words`. Position is the only link between the two files.
#include "convert/phases.h"
#include "platform/session.h"
#include "platform/text.h"

namespace zelvora {

void pair_labels(Table& words, Table& geo) {
  // When `words` runs out first it stays on its blank record, so the remaining
  // rows get a blank label and name and size 0.
  words.go_top();
  for (geo.go_top(); !geo.eof(); geo.skip()) {
    geo.assign("word", rtrim(words.text("word")));
    geo.assign("varname", words.text("varname"));
    geo.assign("size", words.number("size"));
    words.skip();
  }
}

}  // namespace zelvora
