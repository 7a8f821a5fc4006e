// The commands of the Threads window's pop-up, applied to the selected row's
// thread (thread 0 when none is selected), and the pop-up itself.
#include "debugger_threads_menu.h"
#include "debugger_windows.h"
#include "startup.h"
#include "threaddebug.h"
#include "tracer.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/settings/registry_store.h"

// Carries out the thread commands and keeps the menus in step with them. The window procedure
// passes in the thread from threads_selected_thread, and each recognised command ends in
// threads_refresh, so refresh and selection need no work of their own in the switch. An unknown
// command returns false before any refresh, which lets the caller hand it on. Both menu functions
// read the same selection, paused and uninterruptible states and threads_flags bits, one updating
// an existing menu and the other building a new one.
bool threads_command(unsigned command, uint32_t thread) {
    switch (command) {
        case THREADS_CMD_PAUSE: thread_toggle_pause(thread); break;
        case THREADS_CMD_SWITCH:
            // switched: its trace windows open as after an error, asked first when deep
            if (thread_switch_from_window(thread)) tracer_open_after_switch(thread);
            tracer_switch_away_to(thread);
            break;
        case THREADS_CMD_PAUSE_ALL: threads_set_pause_all(true); break;
        case THREADS_CMD_RESUME_ALL: threads_set_pause_all(false); break;
        case THREADS_CMD_REFRESH: break;
        case THREADS_CMD_STOP: thread_request_interrupt(thread); break;
        // the switches outlive the session
        case THREADS_CMD_FLAG0: threads_flags ^= 1u; settings_write_int(u"Threads\\Flags", int(threads_flags)); break;
        case THREADS_CMD_FLAG1: threads_flags ^= 2u; settings_write_int(u"Threads\\Flags", int(threads_flags)); break;
        case THREADS_CMD_SELECTED: break;
        case THREADS_CMD_RESTART: threads_restart(); break;
        case THREADS_CMD_MARK: thread_toggle_interruptible(thread); break;
        default: return false;
    }
    // the rows' Flags cells show the change
    threads_refresh();
    return true;
}

int64_t threads_selected_thread() {
    HWND list = threads_list();
    int row = list ? int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)) : -1;
    if (row < 0) return -1;
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = row;
    SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&it));
    // Going through uint32_t first keeps every thread number non-negative, so 0xFFFFFFFF comes out
    // as 4294967295 and cannot be taken for the -1 of no selection.
    return int64_t(uint32_t(it.lParam));
}

void threads_menu_update(HMENU m) {
    // GetMenuState answers -1 for an item the menu lacks, so one probe leaves menus without the
    // thread commands untouched.
    if (!m || GetMenuState(m, THREADS_CMD_FLAG1, MF_BYCOMMAND) == unsigned(-1)) return;
    // Greying from an earlier update has to be undone first. The loop relies on the ids running
    // without gaps from 256 to 266.
    for (unsigned id = THREADS_CMD_PAUSE; id <= THREADS_CMD_MARK; id++) EnableMenuItem(m, id, MF_BYCOMMAND | MF_ENABLED);
    int64_t chosen = threads_selected_thread();
    auto check = [m](unsigned id, bool on) { CheckMenuItem(m, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
    check(THREADS_CMD_FLAG0, threads_flags & 1u);
    check(THREADS_CMD_FLAG1, threads_flags & 2u);
    check(THREADS_CMD_PAUSE, chosen >= 0 && thread_is_paused(uint32_t(chosen)));
    check(THREADS_CMD_MARK, chosen >= 0 && thread_is_uninterruptible(uint32_t(chosen)));
    if (chosen < 0)
        for (unsigned id : {THREADS_CMD_PAUSE, THREADS_CMD_SWITCH, THREADS_CMD_STOP, THREADS_CMD_MARK})
            EnableMenuItem(m, id, MF_BYCOMMAND | MF_GRAYED);
}

HMENU threads_popup_menu() {
    HMENU m = CreatePopupMenu();
    if (!m) return 0;
    int64_t chosen = threads_selected_thread();
    uint32_t thread = chosen < 0 ? 0 : uint32_t(chosen);
    // MF_GRAYED goes only on the four items that act on one thread; the rest work without a
    // selection.
    unsigned needs_row = chosen < 0 ? MF_GRAYED : 0;
    AppendMenuW(m, MF_STRING | needs_row | (thread_is_paused(thread) ? MF_CHECKED : 0), THREADS_CMD_PAUSE, u"&Paused");
    AppendMenuW(m, MF_STRING | needs_row, THREADS_CMD_SWITCH, u"&Switch to");
    AppendMenuW(m, MF_STRING | needs_row, THREADS_CMD_STOP, u"&Interrupt");
    AppendMenuW(m, MF_STRING | needs_row | (chosen >= 0 && thread_is_uninterruptible(thread) ? MF_CHECKED : 0),
                THREADS_CMD_MARK, u"&Uninterruptible");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, THREADS_CMD_PAUSE_ALL, u"P&ause All");
    AppendMenuW(m, MF_STRING, THREADS_CMD_RESUME_ALL, u"&Resume All");
    AppendMenuW(m, MF_STRING, THREADS_CMD_RESTART, u"Res&tart All");
    AppendMenuW(m, MF_STRING, THREADS_CMD_REFRESH, u"Re&fresh");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING | (threads_flags & 1u ? MF_CHECKED : 0), THREADS_CMD_FLAG0, u"&Automatic Refresh");
    AppendMenuW(m, MF_STRING | (threads_flags & 2u ? MF_CHECKED : 0), THREADS_CMD_FLAG1, u"Pause on &Error");
    return m;
}
