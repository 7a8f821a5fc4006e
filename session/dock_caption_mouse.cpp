// Hit tests of a docked caption and its buttons' press and release: a click
// is a press and a release on the same button; in a splitter it minimises,
// maximises, restores or closes the pane.
#include "dock_caption_mouse.h"
#include "dock_caption.h"
#include "splitter_tree.h"
#include "../platform/windows/controls.h"

namespace {

constexpr unsigned NC_MOUSE_DOWN = 0x00A1, NC_MOUSE_UP = 0x00A2, NC_MOUSE_TWICE = 0x00A3;

// One pair serves all windows. Both are set together on a press and cleared together by release().
HWND pressed_window = 0;
int pressed_button = 0;

bool in_splitter(HWND w) { return is_child_window(w) && SendMessageW(GetParent(w), SPM_PANE_BAR, 0, LPARAM(w)); }

uint32_t split_state(HWND w) {
    int32_t s = 0;
    if (is_child_window(w)) SendMessageW(GetParent(w), SPM_PANE_STATE, WPARAM(w), LPARAM(&s));
    return uint32_t(s);
}

// The second pane's minimum is its 0x100 bit, the first pane's its 0x80 bit.
bool minimised(uint32_t s) { return s & ((s & 0x20000) ? 0x100u : 0x80u); }
// The mirror of the above: 0x100 is a maximised first pane, 0x20080 a maximised second one.
bool maximised(uint32_t s) { return s & ((s & 0x20000) ? 0x80u : 0x100u); }

// The point is in window coordinates, like the cells; button stays 0 when no cell holds it.
struct probe {
    POINT at;
    int button;
};

// Right and bottom edges are outside the cell. Returning 1 ends the layout at the first hit; a
// point in the gap between two buttons matches none and counts as caption.
int probe_cell(int button, const RECT* cell, void* data) {
    auto* p = static_cast<probe*>(data);
    if (p->at.x >= cell->left && p->at.x < cell->right && p->at.y >= cell->top && p->at.y < cell->bottom) {
        p->button = button;
        return 1;
    }
    return 0;
}

// What a screen point hits on the caption: 1 to 3 a button, 4 the rest of
// it, 0 outside.
int hit(HWND w, const docker* d, LPARAM lp) {
    RECT caption;
    if ((d->flags & DKF_CAPTION_HIDDEN) || !dock_caption_rect(d, w, &caption)) return 0;
    RECT wr;
    GetWindowRect(w, &wr);
    // The screen coordinates are signed 16-bit halves, negative on a monitor left of or above the
    // primary one: 0xFFF6 must read as -10, not 65526.
    probe p{{int16_t(lp & 0xFFFF) - wr.left, int16_t((lp >> 16) & 0xFFFF) - wr.top}, 0};
    if (p.at.x < caption.left || p.at.x >= caption.right || p.at.y < caption.top || p.at.y >= caption.bottom) return 0;
    // The layout gets a copy, trimmed just as for painting, so that the cells tested are the cells
    // drawn.
    RECT rest = caption;
    dock_caption_button_area(d, &rest);
    dock_caption_buttons(probe_cell, &p, &rest, d);
    return p.button ? p.button : 4;
}

int button_of_code(WPARAM code) {
    switch (LRESULT(code)) {
        case HTMINBUTTON: return 1;
        case HTMAXBUTTON: return 2;
        case HTCLOSE: return 3;
        default: return 0;
    }
}

// The repaint is posted, not sent, so it is handled after the fields are cleared and the button is
// drawn raised.
void release() {
    if (pressed_window) PostMessageW(pressed_window, DKM_REPAINT_CAPTION, 0, 0);
    pressed_window = 0;
    pressed_button = 0;
}

}  // namespace

int dock_caption_pressed(HWND w) { return w && w == pressed_window ? pressed_button : 0; }

bool dock_caption_mouse(HWND w, docker* d, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* answer) {
    if (!d || !(d->flags & DKF_DOCKED) || (d->flags & DKF_NO_NONCLIENT)) {
        // A window that was undocked while its button was held must still end the press here.
        if (msg == NC_MOUSE_UP && w == pressed_window) release();
        return false;
    }
    switch (msg) {
        case WM_NCHITTEST: {
            // Indexed by what hit() returns. Windows passes the code back in wp of the later
            // button messages, where button_of_code turns it into the button again.
            static const LRESULT codes[] = {0, HTMINBUTTON, HTMAXBUTTON, HTCLOSE, HTCAPTION};
            int h = hit(w, d, lp);
            if (!h) return false;
            *answer = codes[h];
            return true;
        }
        case NC_MOUSE_DOWN: {
            int b = button_of_code(wp);
            if (!b) return false;
            pressed_window = w;
            pressed_button = b;
            PostMessageW(w, DKM_REPAINT_CAPTION, 0, 0);
            *answer = 0;
            return true;
        }
        case NC_MOUSE_UP: {
            int b = button_of_code(wp);
            // Worked out before release() clears the pressed pair. Pressing minimise and letting
            // go over close is no click, yet still ends the press.
            bool click = b && w == pressed_window && b == pressed_button;
            release();
            if (!click || !in_splitter(w)) return false;
            uint32_t s = split_state(w);
            // The action is posted, so it runs only after this message has been answered.
            if (b == 3) PostMessageW(w, WM_CLOSE, 0, 0);
            else if (b == 1) PostMessageW(w, WM_SYSCOMMAND, minimised(s) ? SC_RESTORE : SC_MINIMIZE, 0);
            else PostMessageW(w, WM_SYSCOMMAND, maximised(s) ? SC_RESTORE : SC_MAXIMIZE, 0);
            *answer = 0;
            return true;
        }
        case NC_MOUSE_TWICE: {
            // Only the part of the caption beside the buttons reacts. A minimised or maximised
            // pane is restored, any other is maximised.
            if (LRESULT(wp) != HTCAPTION || !in_splitter(w)) return false;
            uint32_t s = split_state(w);
            PostMessageW(w, WM_SYSCOMMAND, minimised(s) || maximised(s) ? SC_RESTORE : SC_MAXIMIZE, 0);
            *answer = 0;
            return true;
        }
        default: return false;
    }
}
