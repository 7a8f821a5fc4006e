// The procedures of the SM object's windows and the line pop-up, the
// session frame's Close, and how the GUI knows a tracer window.
#include "dev_window_procs.h"

#include "../gui/sm_object.h"
#include "../gui/wndproc.h"
#include "exit_dialog.h"
#include "line_popup.h"
#include "session_frame.h"

namespace {

void ask_on_close(HWND frame) { session_exit_on_close(frame); }

}  // namespace

void dev_window_procs_install() {
    set_session_class_proc(u"TavrelSMObj", sm_object_proc);
    set_session_class_proc(u"TavrelSM", sm_screen_proc);
    set_session_class_proc(u"TavrelLine", line_popup_proc);
    session_frame_close_hook = ask_on_close;
    gui_trace_window_hook = is_trace_window;
}
