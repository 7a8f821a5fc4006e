// The load chain's GUI stages: they run what the GUI module installed.
#include "ws_gui_upgrade.h"

void (*gui_old_instances_hook)() = nullptr;
void (*gui_old_image_lists_hook)() = nullptr;

void upgrade_gui_instance_objects() {
    if (gui_old_instances_hook) gui_old_instances_hook();
}

void upgrade_gui_image_lists() {
    if (gui_old_image_lists_hook) gui_old_image_lists_hook();
}
