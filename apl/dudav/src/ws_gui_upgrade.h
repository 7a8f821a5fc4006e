// Stages of the load chain for the GUI object records of older images. The
// GUI module fills the hooks; without it there is nothing to convert.
#pragma once

// Objects of the older layouts owned by class instances leave the table.
extern void (*gui_old_instances_hook)();
// ImageList records of the older layouts get their flag bits moved.
extern void (*gui_old_image_lists_hook)();
void upgrade_gui_instance_objects();
void upgrade_gui_image_lists();
