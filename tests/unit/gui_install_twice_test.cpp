// Installing the GUI layer again, as each suite of one process does, keeps
// every handler chain finite: a notification no handler takes falls through.
#include <gtest/gtest.h>

#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../platform/comctl/comctl_notify.h"
#include "../../platform/windows/controls.h"

void gui_install();

namespace gui_install_twice_test {

TEST(GuiInstallTwice, ANotificationNoHandlerTakesEndsAfterRepeatedInstalls) {
    gui_install();
    gui_install();
    gui_install();
    NMHDR nm{0, 0, 0x7FFF0123u};   // a code no control sends
    EXPECT_EQ(gui_notify_handler(0, 0, 0, LPARAM(&nm)), -1) << "the default answer, reached once";
}

}  // namespace gui_install_twice_test
