// A child session of the real interpreter with the GUI on the window layer,
// fed a script of lines: between lines the windows show and paint, as at a
// wait, and after the last an inspection of the windows is its answer.
#ifndef TAVREL_GUI_SCRIPT_SUPPORT_H
#define TAVREL_GUI_SCRIPT_SUPPORT_H

#include <string>

#include "../../gui/deferred_show.h"
#include "../../gui/gui_model.h"
#include "../../session/session_commands.h"
#include "host.h"
#include "test_support.h"
#include "window_test_support.h"

void gui_install();

namespace gui_script_support {

inline int report_fd = -1;
inline const char32_t* const* script = nullptr;
inline int at = 0;
inline bool settle_last = false;
inline std::string (*inspect)() = nullptr;
inline void (*before_install)() = nullptr;

inline long lines(int) {
    flush_deferred_gui(1);
    window_test_support::pump();
    if (script[at]) {
        input_line_text = script[at++];
        return long(std::char_traits<char32_t>::length(input_line_text));
    }
    if (settle_last) window_test_support::pump();
    test_support::end_child_session(report_fd, inspect());
}

// Runs the lines (null-terminated) and answers what look() reports after them;
// with settle, what the last line posted is handled before it looks. before
// runs in the child ahead of the GUI's installation.
inline std::string run(const char32_t* const* s, std::string (*look)(), bool settle = false,
                       void (*before)() = nullptr) {
    script = s;
    at = 0;
    settle_last = settle;
    inspect = look;
    before_install = before;
    return test_support::run_child_session(&report_fd, lines, [] {
        // the child starts as a process of its own would: no windows,
        // pointer, facts or posted session commands an earlier test left
        platform_windows_reset();
        platform_reset_facts();
        session_posted_clear();
        if (before_install) before_install();
        gui_install();
    });
}

// The number of the object of that name, 0 when none.
inline int object(const char16_t* name) {
    pocket* t = gui_text_value(name);
    word w = as_word(t);
    int n = gui_object_of_value(w);
    release_word(w);
    return n;
}

}  // namespace gui_script_support

#endif
