// The tab a form-like object shows through: the TabBtn or TabButton its
// TabObj names, made current when the focus comes into the object from
// outside, and redrawn when the focus, the enabled state or the colours of
// the object change.
#include "ctl_more.h"
#include "gui_model.h"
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
