// The docking of the session's tool windows: the start-up dockers with
// their creation routines, the frame as the first host, the Status lines'
// way into the Status window, and ⎕SE's DockSessionItem and CloseSessionItem.
#include "dock.h"
#include "dock_session.h"
#include "dock_drag_start.h"
#include "explorer_frame.h"
#include "event_viewer.h"
#include "session_frame.h"
#include "status.h"
#include "status_window.h"
#include "tool_views.h"
#include "debugger_windows.h"
#include "editor_area.h"
#include "langbar_window.h"
#include "intellisense_popup.h"
#include "options.h"
#include "../gui/gui_class_hooks.h"
#include "../gui/gui_model.h"
#include "../gui/session_object.h"

namespace {

// Has a routine for each key of the table in dock_register_startup. A null answer would still
// register the docker, but without a creation routine.
docker_create_fn creator(uint32_t key) {
    switch (key) {
        case DOCK_KEY_STATUS: return status_create;
        case DOCK_KEY_SISTACK: return si_stack_create;
        case DOCK_KEY_TOKEN_POOL: return token_pool_create;
        case DOCK_KEY_THREADS: return threads_create;
        case DOCK_KEY_DEBUGGER: return debugger_create;
        case DOCK_KEY_EDITOR: return editor_area_create;
        case DOCK_KEY_LANGUAGE_BAR: return langbar_create;
        case DOCK_KEY_EXPLORER: return explorer_create_docked;
        case DOCK_KEY_SPY: return spy_create;
        default: return nullptr;
    }
}

// A text item of the message, at most 63 units; empty when absent.
const char16_t* item_text(word message, uint64_t i, char16_t* out) {
    static char32_t wide[64];
    out[0] = 0;
    if (pocket_element_count(as_pocket(message)) <= i) return out;
    word v = gui_items(message)[i];
    if (!gui_is_text(v)) return out;
    // A text of 64 or more characters counts as empty and is not cut short, so a long name can't
    // match a shorter one by its beginning.
    uint64_t n = gui_count(v) < 64 ? gui_text(v, wide, 64) : 0;
    // One character becomes one unit; those above 0xFFFF turn into a question mark, so the length
    // stays n.
    for (uint64_t k = 0; k < n; k++) out[k] = wide[k] < 0x10000 ? char16_t(wide[k]) : u'?';
    out[n] = 0;
    return out;
}

double item_number(word message, uint64_t i, double otherwise) {
    if (pocket_element_count(as_pocket(message)) <= i) return otherwise;
    word v = gui_items(message)[i];
    // The pocket test must come before as_pocket reads v. Text, a word that is no pocket and an
    // empty array all give the default; from a longer array the first element counts.
    if (gui_is_text(v) || !is_pocket_word(v) || pocket_element_count(as_pocket(v)) == 0) return otherwise;
    return gui_num_at(v, 0);
}

// Answers events 997 and 998 and sets handled for these alone; for another event it returns null
// and leaves handled untouched.
pocket* session_method(int, int event, word message, int* handled) {
    static char16_t name[64], target[64];
    if (event == 997) {
        *handled = 1;
        item_text(message, 2, name);
        item_text(message, 3, target);
        // Items 4 to 6 are optional: a message of four items, 0 to 3, makes this call with 12, 100
        // and 0.
        HWND w = dock_window_by_name(name, target, uint32_t(item_number(message, 4, 12)),
                                     int(item_number(message, 5, 100)), uint32_t(item_number(message, 6, 0)));
        // asked for by name, the window comes up on a terminal too
        if (w) tool_view_make_current(w);
        return int_scalar_from_i64(w ? 1 : 0);
    }
    if (event == 998) {
        *handled = 1;
        dock_close_by_name(item_text(message, 2, name));
        return nullptr;
    }
    return nullptr;
}

const gui_class_hook session_row = {nullptr, nullptr, nullptr, nullptr, session_method, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

void dock_session_start() {
    dock_init();
    status_window_install();
    debugger_windows_install();
    editor_area_install();
    langbar_window_install();
    explorer_install();
    event_viewer_install();
    // This records the dockers with their routines and creates no window.
    dock_register_startup(creator);
    // Until this is set, DKM_BEGIN_DRAG finds a null pointer and answers -1 without dragging.
    dock_drag_loop = dock_drag_run;
    gui_class_hook_set(GC_SESSION, &session_row);
    status_window_hook = status_window_append;
    // the pop-up's keys are the completion settings
    const interpreter_options& o = options();
    // The keys are copied by value, so a later change of the options doesn't reach the pop-up
    // through this assignment.
    intellisense_key_settings = {uint32_t(o.completion_keys[0]), uint32_t(o.completion_keys[1]),
                                 uint32_t(o.completion_keys[2]), uint32_t(o.completion_keys[3]),
                                 uint32_t(o.completion_keys[4]), uint32_t(o.completion_keys[5])};
}
