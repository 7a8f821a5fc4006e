// The OCXClass and OCXControl classes join the object model, and their
// records go with the workspace.
#include "event.h"
#include "ocx_hosting.h"
#include "ocx_site.h"

namespace {
void workspace_going(uint32_t) {
    ocx_controls_forget();
    ocx_classes_forget();
}
}  // namespace

void ocx_hosting_install() {
    ocx_class_install();
    ocx_control_install();
    ocx_view_install();
    ocx_accelerators_install();
    ole_hosting_workspace_hook = workspace_going;
}
