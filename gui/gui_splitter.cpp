// Splitter objects: a bar made in the parent's window through the splitter
// host service, its geometry read from and set on the bar, and what the bar
// tells the parent window turned into StartSplit, Splitting and EndSplit.
#include "gui_splitter.h"
#include "gui_colours.h"
#include "justify.h"
#include <cstdio>
#include <cstdlib>
#include "coords.h"
#include "geometry.h"
#include "gui_model.h"
#include "splitter_service.h"
#include "window_services.h"
#include "wndproc_internal.h"

gui_splitter_services gui_splitter_ops = {};

namespace {

constexpr int GC_SPLITTER = 65;
constexpr int EV_START_SPLIT = 280, EV_SPLITTING = 281, EV_END_SPLIT = 282;

int64_t int_prop(int n, int prop, int64_t otherwise) {
    if (!gui_given(n, prop)) return otherwise;
    bool ok;
    int64_t v = gui_int_of(gui_value(n, REC_PROPS + prop), &ok);
    return ok ? v : otherwise;
}

// A float of the geometry as the double it was meant to be.
double tidy(float f) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.7g", double(f));
    return strtod(buf, nullptr);
}

bool style_is(int n, const char* ascii) {
    return gui_given(n, PX_STYLE) && gui_text_equals(gui_value(n, REC_PROPS + PX_STYLE), ascii);
}

bool vertical(int n) { return style_is(n, "Vert"); }

HWND pane_window(int n, const char16_t* property) {
    word v = gui_other_value(n, gui_property_id(property));
    int k = v ? gui_object_of_value(v) : 0;
    if (!k) return SPLIT_WINDOW_UNDER_POINT;
    // a pane is a window of the splitter's own parent
    int32_t* h = gui_head(k);
    if (!h || h[H_PARENT] != gui_head(n)[H_PARENT]) return 0;
    return HWND(gui_window_handle(k));
}

// The split point and bar thickness the object's geometry gives in its host.
void split_of(int n, HWND host, POINT* at, int* thickness) {
    RECT c{};
    GetClientRect(host, &c);
    pixel_box b{0, 0, 0, 0};
    init_object_geometry(n, &b);
    bool v = vertical(n);
    *thickness = gui_given(n, PX_SIZE) ? (v ? b.width : b.height) : -1;
    int half = (*thickness < 0 ? 3 : *thickness) / 2;
    // Posn names the bar's near edge; the split is counted at its middle
    at->x = v && gui_given(n, PX_POSN) ? b.x + half : (c.left + c.right) / 2;
    at->y = !v && gui_given(n, PX_POSN) ? b.y + half : (c.top + c.bottom) / 2;
}

int splitter_of(HWND host, WPARAM id) {
    int n = int(id);
    int32_t* h = n > 1 ? gui_head(n) : nullptr;
    if (!h || h[H_CLASS] != GC_SPLITTER) return 0;
    HWND bar = HWND(gui_window_handle(n));
    return bar && GetParent(bar) == host ? n : 0;
}

int raise_position(int n, int event, const RECT& r) {
    geometry_block g;
    gui_geometry_of(n, &g);
    gui_pixels_to_object(n, r, &g);
    gui_raised_event e{n, event, 0, {}, 0, 4, {tidy(g.y), tidy(g.x), tidy(g.height), tidy(g.width)}};
    return gui_raise_event(e);
}

// The bar's colour: the object's BCol (a triple or a system colour), else none.
void apply_colour(int n, HWND bar) {
    COLORREF c;
    if (!gui_object_colour(n, true, &c)) {
        SendMessageW(bar, SPM_SET_COLOUR, 0, 0);
        return;
    }
    uint32_t rgb = c;
    SendMessageW(bar, SPM_SET_COLOUR, 0, LPARAM(&rgb));
}

}  // namespace

HWND gui_splitter_make(int n) {
    int32_t* h = gui_head(n);
    HWND host = h ? HWND(gui_window_handle(h[H_PARENT])) : 0;
    if (!host || !gui_splitter_ops.attach) return 0;
    splitter_insert_request q{};
    POINT at;
    split_of(n, host, &at, &q.thickness);
    q.flags = vertical(n) ? uint32_t(SPF_VERTICAL) : 0u;
    if (gui_given(n, PX_VISIBLE) && !int_prop(n, PX_VISIBLE, 1)) q.flags |= SPF_HIDDEN;
    // a centred split keeps its distance from the far edge
    if (gui_justify_code(n) >= 3) q.flags |= SPF_FROM_FAR;
    q.first = pane_window(n, u"SplitObj1");
    q.second = pane_window(n, u"SplitObj2");
    q.x = at.x;
    q.y = at.y;
    q.id = n;
    gui_splitter_ops.attach(host);
    HWND bar = HWND(SendMessageW(host, SPM_INSERT, 0, LPARAM(&q)));
    if (bar) apply_colour(n, bar);
    return bar;
}

void gui_splitter_sync(int n, HWND bar, int prop) {
    switch (prop) {
        case PX_POSN: case PX_SIZE: {
            POINT at;
            int t;
            split_of(n, GetParent(bar), &at, &t);
            if (gui_given(n, PX_SIZE)) SendMessageW(bar, SPM_SET_THICKNESS, 0, t);
            SendMessageW(bar, SPM_SET_POSITION, 1, vertical(n) ? at.x : at.y);
            break;
        }
        case PX_BCOL: apply_colour(n, bar); break;
        case PX_VISIBLE: case PX_ACTIVE: {
            int32_t flags = 0;
            SendMessageW(bar, SPM_GET_FLAGS, 0, LPARAM(&flags));
            uint32_t bit = prop == PX_VISIBLE ? SPF_HIDDEN : SPF_DISABLED;
            bool on = int_prop(n, prop, 1) != 0;
            SendMessageW(bar, SPM_SET_FLAGS, 0, on ? flags & ~bit : flags | bit);
            break;
        }
        default: break;
    }
}

void gui_splitter_panes_changed(int n, HWND bar) {
    HWND two[2] = {pane_window(n, u"SplitObj1"), pane_window(n, u"SplitObj2")};
    // one not named keeps the window it has
    HWND now[2] = {0, 0};
    SendMessageW(bar, SPM_GET_PANES, 0, LPARAM(now));
    for (int i = 0; i < 2; i++)
        if (two[i] == SPLIT_WINDOW_UNDER_POINT) two[i] = now[i];
    SendMessageW(bar, SPM_SET_PANES, 0, LPARAM(two));
}

LRESULT gui_splitter_message(HWND host, unsigned msg, WPARAM wp, LPARAM lp, bool* done) {
    switch (msg) {
        case SPM_CLIENT_RECT:
            // a form without bars of its own gives its whole client area
            *done = true;
            return 0;
        case SPM_BAR_DOWN:
            *done = true;
            if (int n = splitter_of(host, wp)) wndproc_raise(n, EV_START_SPLIT, {});
            return 0;
        case SPM_MOVED: {
            *done = true;
            const auto* m = reinterpret_cast<const splitter_move_record*>(lp);
            if (!m) return 0;
            // the panes' moves are over: their own changes count again
            for (HWND p : {m->first, m->second})
                if (p) window_state_mark(p, -1);
            if (int n = splitter_of(host, wp)) raise_position(n, (m->mode & 1) ? EV_SPLITTING : EV_END_SPLIT, m->bar);
            return 0;
        }
        case SPM_MOVING: {
            *done = true;
            // the panes are moved by the split, as when sized
            if (const auto* m = reinterpret_cast<const splitter_move_record*>(lp))
                for (HWND p : {m->first, m->second})
                    if (p) window_state_mark(p, 0);
            return 0;
        }
        case SPM_CURSOR: *done = true; return 0;
        default: return 0;
    }
}
