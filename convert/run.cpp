#include "convert/run.h"
#include "convert/phases.h"
#include "platform/session.h"
namespace zelvora {
int zelvora(Session&) { return kExitOk; }
}  // namespace zelvora
