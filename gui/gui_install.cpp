// Puts the object model in place: the GUI system functions in the handler
// tables and the services the core calls when a namespace that is an object
// goes away.
#include "gui_model.h"
#include "dock_state.h"
#include "gui_shared_answers.h"
#include "session_object.h"
#include "thread.h"
#include "status_bar.h"
#include "systray.h"
#include "tip_window.h"
#include "hover.h"
#include "modal_boxes.h"
#include "gui_defer.h"
#include "deferred_show.h"
#include "kept_indices.h"
#include "wndproc.h"
#include "editobj.h"
#include "heap.h"
#include "gui_session_ops.h"
#include "pending_input.h"
#include "completion.h"
#include "event.h"
#include "evaluator.h"
#include "exec.h"
#include "names.h"
#include "syscmd.h"
#include "tokens.h"
#include "ws_load.h"

void quad_wc_monadic();
void quad_wc_dyadic();
void quad_ws_monadic();
void quad_ws_dyadic();
void quad_wg_monadic();
void quad_wg_dyadic();
void quad_wn_monadic();
void quad_wn_dyadic();
void gui_class_services_install();
void gui_net_upgrade_install();
void gui_old_layouts_install();
void gui_fonts_install();
void ctl_lists_install();
void bar_objects_install();   // cool bars, tool controls and button edits
void view_objects_install();   // TreeView, ListView, RichEdit, PropertySheet, PropertyPage
void more_controls_install();  // Spinner, tabs, dates, hot keys, Animation
void colour_button_class_install();  // ColorButton
void grid_install();           // Grid
void gfx_objects_install();
void gui_fonts_reset();
void gui_menus_install();
void gui_fields_install();
void gui_menus_reset();
void gui_menus_after_load();
void image_objects_install();
void metafile_objects_install();
void metafile_objects_reset();
void clipboard_object_install();
void printer_objects_install();
void image_lists_install();
void command_checks_install();   // session command check states (command_checks.cpp)
void locator_install();          // the Locator's modal run (locator.cpp)
void image_objects_reset();
void image_lists_reset();
void image_lists_relink();   // image_list_relink.cpp
void printer_objects_reset();

gui_session_operations gui_session_ops = {};

namespace {

// Token codes of the system functions.
constexpr int CODE_WC = 167, CODE_WG = 169, CODE_WS = 170, CODE_DQ = 171, CODE_WN = 172, CODE_NQ = 173;

// The namespace is going: so is its object (and the objects within it).
// It is being freed here, so the object goes at the next safe point.
void detach_object(pocket* ns) {
    int n = gui_object_of_space(ns);
    word g = pword(ns, NS_GUI);
    pword(ns, NS_GUI) = 0;
    release_word(g);
    if (n > 1) defer_gui_action(n, gui_object_delete, 0);
}

// An unnamed object's record keeps its namespace's own reference as its
// path: for an object that goes with its namespace, that count alone leaves
// the namespace free to go.
int object_space_holds(pocket* ns) {
    int n = gui_object_of_space(ns);
    if (n <= 1 || !(gui_head(n)[H_FLAGS] & OF_GOES_WITH_SPACE)) return 0;
    word path = gui_value(n, REC_PATH);
    return is_pocket_word(path) && path == pword(ns, NS_OWN_REF) ? 1 : 0;
}

void run_deferred_actions() { run_deferred_gui_actions(); }

// Completion offers the names of the current namespace's object: its class's
// properties, events, methods and the classes it may own.
bool completion_gui_names(int list, completion_name_fn fn, void* context) {
    int32_t* h = gui_head(gui_object_of_space(current_space()));
    if (!h) return false;
    gui_class_names(h[H_CLASS], list, fn, context);
    return true;
}

// )EVENTS, )METHODS and )PROPS list the members of the current namespace's
// object (the root's at #); a plain namespace has none.
pocket* member_names(int which, pocket* space) {
    run_deferred_gui_actions();
    gui_table_check();
    int n = gui_object_of_space(space);
    int32_t* h = n ? gui_head(n) : nullptr;
    if (!h) return nullptr;
    int cls = h[H_CLASS];
    if (which == 0) return gui_event_list(cls);
    if (which == 1) return gui_method_list(cls);
    return gui_default_value(n, cls, PX_PROPLIST);
}

// The GUI system functions see no object whose name has gone.
// The windows ⎕WC and ⎕WS show wait for the next wait (an error leaves the
// flag to that flush).
void wc_monadic() { run_deferred_gui_actions(); gui_show_deferring = 1; quad_wc_monadic(); gui_show_deferring = 0; }
void wc_dyadic() { run_deferred_gui_actions(); gui_show_deferring = 1; quad_wc_dyadic(); gui_show_deferring = 0; }
void ws_monadic() { run_deferred_gui_actions(); gui_show_deferring = 1; quad_ws_monadic(); gui_show_deferring = 0; }
void ws_dyadic() { run_deferred_gui_actions(); gui_show_deferring = 1; quad_ws_dyadic(); gui_show_deferring = 0; }
void wg_monadic() { run_deferred_gui_actions(); quad_wg_monadic(); }
void wg_dyadic() { run_deferred_gui_actions(); quad_wg_dyadic(); }
void wn_monadic() { run_deferred_gui_actions(); quad_wn_monadic(); }
void wn_dyadic() { run_deferred_gui_actions(); quad_wn_dyadic(); }
// ⎕NQ acts on windows as they show: what waits is shown first.
void dq_monadic() { run_deferred_gui_actions(); flush_deferred_gui(1); quad_dq(); }
void nq_monadic() { run_deferred_gui_actions(); flush_deferred_gui(1); quad_nq_gui_monadic(); }
void nq_dyadic() { run_deferred_gui_actions(); flush_deferred_gui(1); quad_nq_gui_dyadic(); }

// Clearing drops the table with the heap; a workspace read brings its own.
void workspace_events(uint32_t code) {
    switch (code) {
        case EVENT_NEW_WORKSPACE: case EVENT_DISCARD_WORKSPACE:
            deferred_actions_reset();
            gui_reset_events();
            gui_fonts_reset();
            gui_menus_reset();
            image_objects_reset();
            metafile_objects_reset();
            image_lists_reset();
            printer_objects_reset();
            // a loaded workspace's objects get windows of this process
            if (code == EVENT_NEW_WORKSPACE) {
                gui_shared_answers_keep();   // never the saved ones: they may be another build's or damaged
                gui_kept_indices_after_load();   // before the windows apply them
                gui_windows_after_load();
                gui_menus_after_load();
                image_lists_relink();
                // the windows went and came back with the timers they carried
                gui_timers_after_load();
            }
            else gui_windows_reset();
            break;
        case EVENT_NEXT_LINE: case EVENT_WAIT_OUTSIDE:
            run_deferred_gui_actions();
            flush_deferred_gui(1);
            break;
        case EVENT_WORKSPACE_CONVERTED: case EVENT_WORKSPACE_READ:
            // what waited was for the objects of the workspace that went
            deferred_actions_reset();
            gui_serials_after_load();
            gui_timers_after_load();
            break;
        case EVENT_SESSION_FILE: {
            // the Forms of the current object keep their docked layouts in the file
            int current = session_object_number();
            dock_save_form_layouts(current ? current : gui_object_of_space(current_space()));
            break;
        }
        default: break;
    }
}

}  // namespace

void gui_thread_ended(uint32_t number);   // thread_focus.cpp

void gui_install() {
    thread_ended_gui_hook = gui_thread_ended;
    monadic_handler_table[CODE_WC] = wc_monadic;
    dyadic_handler_table[CODE_WC] = wc_dyadic;
    monadic_handler_table[CODE_WS] = ws_monadic;
    dyadic_handler_table[CODE_WS] = ws_dyadic;
    monadic_handler_table[CODE_WG] = wg_monadic;
    dyadic_handler_table[CODE_WG] = wg_dyadic;
    monadic_handler_table[CODE_WN] = wn_monadic;
    dyadic_handler_table[CODE_WN] = wn_dyadic;
    monadic_handler_table[CODE_DQ] = dq_monadic;
    dyadic_handler_table[CODE_DQ] = handler_no_left;
    monadic_handler_table[CODE_NQ] = nq_monadic;
    dyadic_handler_table[CODE_NQ] = nq_dyadic;
    exec_services.dq_resume_after_callback = gui_dq_resume;
    exec_services.dq_frame_is_nq = gui_frame_is_nq;
    gui_sr_install();
    gui_service_install();
    gui_wndproc_install();
    session_editor_event_hook = session_editor_event;
    gui_object_detach_hook = detach_object;
    gui_object_space_holds_hook = object_space_holds;
    object_member_names_hook = member_names;
    run_deferred_gui_actions_hook = run_deferred_actions;
    pending_input_install();
    completion_gui_names_hook = completion_gui_names;
    gui_foreign_space_hook = gui_foreign_space;
    gui_copied_space_hook = gui_copied_space;
    gui_space_cloned_hook = gui_space_cloned;
    gui_state_capture_hook = gui_state_capture;
    trim_gui_tables_hook = trim_gui_tables;
    session_object_number_hook = session_object_number;
    gui_tables_install();
    gui_class_services_install();
    gui_net_upgrade_install();
    gui_old_layouts_install();
    gui_fonts_install();
    gui_menus_install();
    gui_fields_install();
    ctl_lists_install();
    bar_objects_install();
    view_objects_install();
    more_controls_install();
    colour_button_class_install();
    grid_install();
    gfx_objects_install();
    image_objects_install();
    metafile_objects_install();
    clipboard_object_install();
    printer_objects_install();
    image_lists_install();
    command_checks_install();
    event_hook_table[EH_WINDOW_MANAGER] = workspace_events;
    status_fields_install();   // after the window manager's own hook, which it calls first
    systray_install();
    tip_install();
    hover_install();
    modal_boxes_install();
    locator_install();
}
