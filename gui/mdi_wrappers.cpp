// MDI arrangement of an MDIClient's children: tile, cascade and icon
// arrangement, each marked on the client's window and its SubForms'
// windows while it runs (the form code reads the mark), and the MDITile,
// MDICascade and MDIArrange methods that run them.
#include "gui_model.h"
#include "window_services.h"
#include "win_wrappers.h"
#include "wndproc.h"
#include "../platform/windows/controls.h"

namespace {

constexpr int GC_MDICLIENT = 35;
constexpr int ARRANGE_CASCADE = 7, ARRANGE_TILE = 8, ARRANGE_NONE = -1;
constexpr int EV_MDICASCADE = 110, EV_MDITILE = 111, EV_MDIARRANGE = 112;

void mark_all(HWND client, int code) {
    window_state_mark(client, code);
    for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        int32_t* h = gui_head(gui_wndproc_object(c));
        if (h && h[H_CLASS] == GC_SUBFORM) window_state_mark(c, code);
    }
}

HWND client_window(int n) {
    int32_t* h = gui_head(n);
    return h && h[H_CLASS] == GC_MDICLIENT ? HWND(gui_window_handle(n)) : 0;
}

}  // namespace

void mdi_tile(int client, bool horizontal) {
    HWND w = client_window(client);
    if (!w) return;
    mark_all(w, ARRANGE_TILE);
    SendMessageW(w, WM_MDITILE, horizontal ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
    if (IsWindow(w)) mark_all(w, ARRANGE_NONE);
}

void mdi_cascade(int client) {
    HWND w = client_window(client);
    if (!w) return;
    mark_all(w, ARRANGE_CASCADE);
    SendMessageW(w, WM_MDICASCADE, 0, 0);
    if (IsWindow(w)) mark_all(w, ARRANGE_NONE);
}

bool mdi_method(int n, int event, word message) {
    if (event != EV_MDICASCADE && event != EV_MDITILE && event != EV_MDIARRANGE) return false;
    if (event == EV_MDIARRANGE && gui_window_handle(n)) {
        // an MDIClient lines up its own icons; any other window's minimised children are lined up for it
        arrange_icons(n);
        return true;
    }
    if (!client_window(n)) return false;
    if (event == EV_MDICASCADE) {
        mdi_cascade(n);
    } else if (event == EV_MDITILE) {
        bool ok = false;
        // the message's third item asks for horizontal tiling
        int64_t how = gui_count(message) > 2 ? gui_int_of(gui_items(message)[2], &ok) : 0;
        mdi_tile(n, ok && how != 0);
    }
    return true;
}
