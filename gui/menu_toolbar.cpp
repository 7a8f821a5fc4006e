// The menu toolbar: a menu's top level shown as a row of flat text buttons
// of a toolbar, each dropping its submenu below it, with the keys of a menu bar.
#include "bar_objects.h"

bool menu_toolbar_command(int object, WPARAM wp) {
    (void)object, (void)wp;
    return false;
}
