// The docker pop-up, the docking items of system menus and the states of
// the docker items as a menu opens.
#include "dock_menus.h"
#include "host_process.h"
#include "dock_caption.h"
#include "splitter_tree.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

namespace {

// The docking items, from the sixth position of the docker menu on.
struct item {
    unsigned command;
    const char16_t* text;
    uint32_t removed_by;
};
constexpr item docking_items[] = {
    {DOCK_CMD_UNDOCK, u"&UnDock", 0},
    {DOCK_CMD_DOCKABLE, u"&Dockable", 0},
    {DOCK_CMD_ABOVE, u"&Above Session", DKF_NO_ABOVE_ITEM},
    {DOCK_CMD_HIDE_CAPTION, u"&Hide Caption", DKF_NO_HIDE_ITEM},
};

bool in_splitter(HWND w) { return is_child_window(w) && SendMessageW(GetParent(w), SPM_PANE_BAR, 0, LPARAM(w)); }

void enable(HMENU m, unsigned command, bool on) { EnableMenuItem(m, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }

}  // namespace

HWND dock_nearest_docker_window(HWND w) {
    for (; w; w = is_child_window(w) ? GetParent(w) : 0)
        if (docker_of_window(w)) return w;
    return 0;
}

void dock_docker_popup(HWND w, const dock_popup_record* record) {
    docker* d = docker_of_window(w);
    if (!d || preview_mode) return;
    dock_popup_record r = record ? *record : dock_popup_record{false, 0, -1};
    d->option = r.option;
    HMENU m = dock_docker_menu(r.flags);
    if (!m) return;
    POINT at;
    if (r.at_corner) {
        RECT wr;
        GetWindowRect(w, &wr);
        at = {wr.left, wr.top};
    } else {
        GetCursorPos(&at);
    }
    unsigned flags = TPM_RIGHTBUTTON;
    HMENU shown = m;
    SendMessageW(w, DKM_POPUP_TRACKING, WPARAM(&flags), LPARAM(&shown));
    TrackPopupMenu(shown, flags & ~TPM_RETURNCMD, at.x, at.y, 0, w, nullptr);
    DestroyMenu(m);
    if (shown != m && IsMenu(shown)) DestroyMenu(shown);
}

int dock_system_menu_add(HMENU menu, uint32_t flags) {
    if (!IsMenu(menu)) return 0;
    int added = AppendMenuW(menu, MF_SEPARATOR, 0, nullptr) ? 1 : 0;
    for (const item& i : docking_items)
        if (!(flags & i.removed_by) && AppendMenuW(menu, MF_STRING, i.command, i.text)) added++;
    return added;
}

void dock_system_menu_remove(HMENU menu, uint32_t flags) {
    int n = 1;
    for (const item& i : docking_items)
        if (!(flags & i.removed_by)) n++;
    for (int count = GetMenuItemCount(menu); n > 0 && count > 0; n--, count--)
        DeleteMenu(menu, unsigned(count - 1), MF_BYPOSITION);
}

void dock_menu_prepare(HWND from, HMENU m) {
    HWND w = dock_nearest_docker_window(from);
    docker* d = w ? docker_of_window(w) : nullptr;
    if (!d || !IsMenu(m)) return;
    bool docked = d->flags & DKF_DOCKED;
    CheckMenuItem(m, DOCK_CMD_DOCKABLE, MF_BYCOMMAND | ((d->flags & DKF_DOCKABLE) ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(m, DOCK_CMD_ABOVE, MF_BYCOMMAND | ((d->flags & DKF_ABOVE_SESSION) ? MF_CHECKED : MF_UNCHECKED));
    if (d->flags & DKF_MDI_CHILD) {
        DeleteMenu(m, DOCK_CMD_HIDE_CAPTION, MF_BYCOMMAND);
    } else if (GetMenuState(m, DOCK_CMD_HIDE_CAPTION, MF_BYCOMMAND) != unsigned(-1)) {
        const char16_t* text = (d->flags & DKF_CAPTION_HIDDEN) ? u"S&how Caption" : u"&Hide Caption";
        ModifyMenuW(m, DOCK_CMD_HIDE_CAPTION, MF_BYCOMMAND | MF_STRING | (docked ? MF_ENABLED : MF_GRAYED),
                    DOCK_CMD_HIDE_CAPTION, text);
    }
    enable(m, DOCK_CMD_UNDOCK, docked);
    bool min, max;
    if (docked && in_splitter(w)) {
        int32_t s = 0;
        SendMessageW(GetParent(w), SPM_PANE_STATE, WPARAM(w), LPARAM(&s));
        uint32_t u = uint32_t(s);
        min = u & ((u & 0x20000) ? 0x100u : 0x80u);
        max = u & ((u & 0x20000) ? 0x80u : 0x100u);
    } else {
        min = IsIconic(w), max = IsZoomed(w);
    }
    enable(m, DOCK_CMD_RESTORE, min || max);
    enable(m, DOCK_CMD_MAXIMIZE, !max);
    enable(m, DOCK_CMD_MINIMIZE, !min);
}
