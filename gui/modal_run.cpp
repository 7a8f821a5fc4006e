// The modal run of dialog-like objects named by a ⎕DQ: the owner window
// found, the other windows disabled with their earlier state kept in the
// window's data, and given back after the dialog.
#include "modal_run.h"
#include "dq_walk.h"
#include "gui_model.h"
#include "hwnd_data.h"
#include "modal_scope.h"
#include "modal_boxes.h"
#include "wndproc.h"
#include "../platform/windows/thread_windows.h"

int gui_modal_dialog_running = 0;

namespace {

constexpr int GC_MENU = 7, GC_MSGBOX = 15, GC_FILEBOX = 17, GC_LOCATOR = 30, GC_BROWSEBOX = 80;
constexpr int DQ_LIST_MAX = 65;             // ⎕DQ takes 64 objects, and the root
constexpr unsigned GM_DIALOG_KEEPS_STATE = 2217;   // a dialog box answering non-zero is left alone
constexpr int DEPTH_GUARD = 1 << 20;

gui_modal_routine routines[GUI_CLASS_COUNT];

// The window of the nearest container object (Form or SubForm) at or above n.
HWND container_window(int n) {
    for (int k = n, guard = 0; k > 1 && guard < DEPTH_GUARD; guard++) {
        int32_t* h = gui_head(k);
        if (!h) return 0;
        if (h[H_CLASS] == GC_FORM || h[H_CLASS] == GC_SUBFORM) return HWND(gui_window_handle(k));
        k = h[H_PARENT];
    }
    return 0;
}

HWND owner_window() {
    for (HWND w = GetActiveWindow(); w; w = GetParent(w))
        if (int k = gui_object_of_handle(uintptr_t(w))) return container_window(k);
    return 0;
}

bool is_dialog_box(HWND w) {
    char16_t name[16] = {};
    if (GetClassNameW(w, name, 16) < 6) return false;
    const char16_t prefix[] = u"#32770";
    for (int i = 0; i < 6; i++)
        if (name[i] != prefix[i]) return false;
    return SendMessageW(w, GM_DIALOG_KEEPS_STATE, 0, 0) == 0;
}

void keep_and_disable(HWND w) {
    hwnd_slot_set(w, HWD_SAVED_ENABLE, IsWindowEnabled(w) ? 2 : 1, nullptr);
    EnableWindow(w, 0);
}

void give_back(HWND w) {
    uintptr_t was = hwnd_data_find(w, HWD_SAVED_ENABLE);
    if (!was) return;
    hwnd_slot_remove(w, HWD_SAVED_ENABLE);
    EnableWindow(w, was == 2 ? 1 : 0);
}

int disable_dialog_box(HWND w, LPARAM) {
    if (is_dialog_box(w)) keep_and_disable(w);
    return 1;
}

int give_back_dialog_box(HWND w, LPARAM) {
    if (is_dialog_box(w)) give_back(w);
    return 1;
}

void each_form_window(void (*fn)(HWND)) {
    for (int k = 2; k < gui_object_limit(); k++) {
        int32_t* h = gui_head(k);
        if (!h || h[H_CLASS] != GC_FORM) continue;
        if (HWND w = HWND(gui_window_handle(k))) fn(w);
    }
}

void root_to_top() {
    if (HWND root = gui_root_window())
        SetWindowPos(root, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

void gui_modal_routine_set(int cls, gui_modal_routine routine) {
    if (cls >= 0 && cls < GUI_CLASS_COUNT) routines[cls] = routine;
}

void run_modal_object(int n, gui_modal_routine routine) {
    HWND owner = owner_window();
    each_form_window(keep_and_disable);
    EnumThreadWindows(GetCurrentThreadId(), disable_dialog_box, 0);
    if (owner) EnableWindow(owner, 1);
    gui_modal_dialog_running = 1;
    routine(n, owner ? owner : gui_root_window());
    gui_modal_dialog_running = 0;
    each_form_window(give_back);
    EnumThreadWindows(GetCurrentThreadId(), give_back_dialog_box, 0);
}

void modal_dialogs_run(const int* objects, int count) {
    for (int i = 0; i < count; i++) {
        int n = objects[i];
        int32_t* h = gui_head(n);
        if (!h || n < 2 || h[H_CLASS] < 0 || h[H_CLASS] >= GUI_CLASS_COUNT) continue;
        int cls = h[H_CLASS];
        gui_modal_routine routine = routines[cls];
        if (!routine || !gui_in_modal_scope(n) || gui_dq_box_is_answered(n)) continue;
        switch (cls) {
            case GC_MENU: case GC_LOCATOR:
                if (cls == GC_LOCATOR || !object_in_session(n)) root_to_top();
                routine(n, gui_root_window());
                break;
            case GC_MSGBOX: case GC_FILEBOX: case GC_BROWSEBOX: run_modal_object(n, routine); break;
            default: break;
        }
    }
}

void modal_scope_begin(bool resumed) {
    int list[DQ_LIST_MAX];
    int count = gui_innermost_dq(list, DQ_LIST_MAX);
    // a pass may have run code that changed the scope: found again
    bool passed = resumed ? modal_scope_refresh_given(list, count) : modal_scope_apply_given(list, count);
    if (passed) count = gui_innermost_dq(list, DQ_LIST_MAX);
    if (count > 0) modal_dialogs_run(list, count);
}
