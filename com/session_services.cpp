// The session's hooks the COM layer fills: the session pane's OLE drop
// target.
#include "session_services.h"
#include "text_drop_target.h"
#include "../session/session_frame.h"

void com_session_services_install() { session_pane_drop_target_hook = register_text_drop_target; }

namespace {
const int installed = (com_session_services_install(), 0);
}  // namespace
