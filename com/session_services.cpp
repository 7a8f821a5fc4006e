// The session's hooks the COM layer fills: the session pane's OLE drop
// target, and the Object Properties pages of OLE members and exported
// namespaces.
#include "session_services.h"
#include "axc_objects.h"
#include "object_properties_com.h"
#include "text_drop_target.h"
#include "../session/object_properties_page.h"
#include "../session/session_frame.h"

void com_session_services_install() {
    session_pane_drop_target_hook = register_text_drop_target;
    properties_com = {properties_ole_member_facts,  exportable_object_of_space, properties_ole_member_page,
                      properties_ole_member_layout, properties_export_page,     properties_com_page_command,
                      properties_export_apply,      properties_ole_member_help_by_name};
}

namespace {
const int installed = (com_session_services_install(), 0);
}  // namespace
