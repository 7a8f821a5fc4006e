// The tab a form-like object shows through: the TabBtn or TabButton its
// TabObj names, made current when the focus comes into the object from
// outside, and redrawn when the focus, the enabled state or the colours of
// the object change; and a TabBar's presses, arrow keys and tab commands.
#include "ctl_more.h"
#include "gui_model.h"
#include "wndproc.h"
#include "wndproc_internal.h"

int form_tab_of(int n) {
    int cls = gui_class_of(n);
    if (cls != GC_SUBFORM) return 0;   // only a page names a tab of its own
    int tab = tab_obj_of(n);
    int tab_cls = tab ? gui_class_of(tab) : 0;
    return tab_cls == MC_TABBTN || tab_cls == MC_TABBUTTON ? tab : 0;
}

void form_tab_make_current(int n) {
    int tab = form_tab_of(n);
    if (!tab) return;
    // a current tab is left alone: selecting it again would move the focus
    int holder = gui_parent_of(tab);
    if (tab_obj_of(holder) == tab) return;
    if (gui_class_of(tab) == MC_TABBTN) tab_set_current(holder, tab, true);
    else tab_page_select(n);
}

void form_tab_redraw(int n) {
    int tab = form_tab_of(n);
    // a TabBtn is drawn by its bar, a TabButton by its TabControl
    if (HWND w = tab ? HWND(gui_window_handle(gui_parent_of(tab))) : 0) InvalidateRect(w, nullptr, 0);
}

void form_tabbar_press(HWND w, int bar, LPARAM lp) {
    tabbar_hit(bar, POINT{int(int16_t(lp & 0xFFFF)), int(int16_t((lp >> 16) & 0xFFFF))});
    if (!IsWindow(w)) return;
    if (HWND top = GetAncestor(w, GA_ROOT); top && top != GetActiveWindow()) SetActiveWindow(top);
}

bool form_tabbar_key(int bar, int vk) {
    if (vk != VK_LEFT && vk != VK_RIGHT) return false;
    int current = tab_obj_of(bar);
    if (!current || gui_parent_of(current) != bar || gui_class_of(current) != MC_TABBTN) return false;
    tabbar_step(current, vk == VK_RIGHT);
    return true;
}

bool form_tabbar_command(int bar, WPARAM wp) {
    int tab = int(wp & 0xFFFF);
    if (tab <= 1 || gui_parent_of(tab) != bar || gui_class_of(tab) != MC_TABBTN) return false;
    if (!wndproc_taken(wndproc_raise(tab, WE_SELECT, {}))) tab_set_current(bar, tab, true);
    return true;
}
