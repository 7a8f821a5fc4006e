// Docked caption bars: the strip a docked window's caption takes, its
// buttons and their glyph cells and tooltips, the docker menu and commands,
// and the product suffix of floating titles.
#include "dock_caption.h"
#include <cstring>
#include "splitter_tree.h"
#include "../gui/hwnd_data.h"
#include "../platform/windows/controls.h"

namespace {

// Must match the CELL_W and CELL_H of dock_caption_paint.cpp: the cells laid out here are the
// places the glyphs are copied to there.
constexpr int CELL_W = 13, CELL_H = 12;   // the button cell without visual styles
// 237 kept units, the 16 of the suffix and the terminator come to 254, so the suffix fits whole in
// the 256 of dock_title_with_suffix.
constexpr size_t TITLE_KEPT = 237;        // a floating title's characters before the suffix
bool suppressed = false;                  // while the caption is measured away
// One flag for the whole program, so a command running for one window also holds back those for
// other windows.
bool command_running = false;

bool in_splitter(HWND w) { return is_child_window(w) && SendMessageW(GetParent(w), SPM_PANE_BAR, 0, LPARAM(w)); }

// Stays 0 for a window that is no child, which the tests below read as a first pane neither
// minimised nor maximised.
uint32_t split_state(HWND w) {
    int32_t s = 0;
    if (is_child_window(w)) SendMessageW(GetParent(w), SPM_PANE_STATE, WPARAM(w), LPARAM(&s));
    return uint32_t(s);
}

// Bit 0x20000 marks the second pane and swaps the meaning of the other two bits: 0x80 is a
// minimised first pane, while 0x20080 is a maximised second one.
bool minimised(uint32_t s) { return s & ((s & 0x20000) ? 0x100u : 0x80u); }
bool maximised(uint32_t s) { return s & ((s & 0x20000) ? 0x80u : 0x100u); }

// Joins a and b, cutting at room - 1 units and always ending with a zero. A null string counts as
// empty; room must be at least 1, since the terminator is written in any case.
void copy_text(char16_t* out, size_t room, const char16_t* a, const char16_t* b) {
    size_t n = 0;
    for (const char16_t* p = a; p && *p && n + 1 < room; p++) out[n++] = *p;
    for (const char16_t* p = b; p && *p && n + 1 < room; p++) out[n++] = *p;
    out[n] = 0;
}

}  // namespace

int dock_caption_thickness(const docker* d) {
    if (!d || (d->flags & DKF_CAPTION_HIDDEN)) return 0;
    // A negative thickness names a system metric by its negated index: -4 reads metric 4,
    // SM_CYCAPTION. Zero or more is a plain pixel count.
    return d->caption_thickness < 0 ? GetSystemMetrics(-d->caption_thickness) : d->caption_thickness;
}

void dock_caption_nccalc(HWND, const docker* d, RECT* r) {
    if (!d || suppressed || !(d->flags & DKF_DOCKED) || (d->flags & DKF_NO_NONCLIENT)) return;
    int t = dock_caption_thickness(d);
    bool far = d->flags & DKF_FAR_CAPTION;
    if (d->flags & DKF_VERTICAL) (far ? r->right -= t : r->left += t);
    else (far ? r->bottom -= t : r->top += t);
    // The edge comes off all four sides after the strip, so it lies between caption and client
    // area. It is taken even when the caption is hidden and t is 0; dock_caption_rect allows for
    // the same 2 pixels.
    if (d->flags & DKF_OWN_EDGE) {
        r->left += 2, r->top += 2, r->right -= 2, r->bottom -= 2;
    }
}

// Finds the strip by measuring the client area twice, with and without the caption, and taking the
// difference. This relies on the window's WM_NCCALCSIZE reaching dock_caption_nccalc. With a 20
// pixel caption on top and an own edge, normal.top is 22 and bare.top 0; less the edge of 2 the
// strip runs from 0 to 20.
bool dock_caption_rect(const docker* d, HWND w, RECT* out) {
    if (!d || !(d->flags & DKF_DOCKED) || (d->flags & DKF_NO_NONCLIENT)) return false;
    RECT wr;
    GetWindowRect(w, &wr);
    RECT normal{0, 0, wr.right - wr.left, wr.bottom - wr.top}, bare = normal;
    SendMessageW(w, WM_NCCALCSIZE, 0, LPARAM(&normal));
    // Must be set only around this one synchronous message. Left on, it would make
    // dock_caption_nccalc reserve no strip for any docked window.
    suppressed = true;
    SendMessageW(w, WM_NCCALCSIZE, 0, LPARAM(&bare));
    suppressed = false;
    int edge = (d->flags & DKF_OWN_EDGE) ? 2 : 0;
    uint32_t style = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
    bool far = d->flags & DKF_FAR_CAPTION;
    if (d->flags & DKF_VERTICAL) {
        // The system has already taken the scroll bar out of both measured rectangles; adding it
        // back lets the strip run past the bar's end.
        int bottom = bare.bottom + ((style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0);
        *out = far ? RECT{normal.right + edge, bare.top, bare.right, bottom}
                   : RECT{bare.left, bare.top, normal.left - edge, bottom};
    } else {
        int right = bare.right + ((style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
        *out = far ? RECT{bare.left, normal.bottom + edge, right, bare.bottom}
                   : RECT{bare.left, bare.top, right, normal.top - edge};
    }
    // A hidden caption has thickness 0, so the strip comes out empty and the answer is false; out
    // has been written all the same.
    return out->right > out->left && out->bottom > out->top;
}

// Buttons run from the right end leftwards, or from the top downwards when vertical, with 2 pixels
// between them. With all three and caption->right at 198, close takes 185 to 198, maximise 170 to
// 183, minimise 155 to 168, and caption->right becomes 153. A non-zero answer returns at once and
// leaves caption as it was; a null callback only measures.
int dock_caption_buttons(int (*callback)(int button, const RECT* cell, void* data), void* data, RECT* caption,
                         const docker* d) {
    static const struct {
        int button;
        uint32_t flag;
    } order[] = {{3, DKF_CLOSE_BUTTON}, {2, DKF_MAX_BUTTON}, {1, DKF_MIN_BUTTON}};
    bool vertical = d->flags & DKF_VERTICAL;
    int at = vertical ? caption->top : caption->right;
    bool any = false;
    for (const auto& o : order) {
        if (!(d->flags & o.flag)) continue;
        RECT cell;
        if (vertical) {
            int x = caption->left + (caption->right - caption->left - CELL_W) / 2;
            cell = RECT{x, at, x + CELL_W, at + CELL_H};
            at = cell.bottom + 2;
        } else {
            int y = caption->top + (caption->bottom - caption->top - CELL_H) / 2;
            cell = RECT{at - CELL_W, y, at, y + CELL_H};
            at = cell.left - 2;
        }
        any = true;
        if (callback)
            if (int r = callback(o.button, &cell, data)) return r;
    }
    if (any) {
        if (vertical) caption->top = at;
        else caption->right = at;
    }
    return 0;
}

void dock_caption_button_area(const docker* d, RECT* caption) {
    if (d->flags & DKF_VERTICAL) caption->top += 2;
    else caption->right -= 2;
}

// Four glyphs a group, plus 4 for the first pane and 8 for a vertical split, giving 0 to 15.
// Button 4 is the restore glyph. Close on a first pane in a vertical split is 2 + 4 + 8 = 14.
// draw_glyph takes the index apart the same way, so the two must change together.
int dock_caption_glyph(int button, uint32_t state) {
    bool first = !(state & 0x20000);
    return (button - 1) + (first ? 4 : 0) + ((state & SPF_VERTICAL) ? 8 : 0);
}

// out must hold 80 units; a long name is cut to fit. An unknown button leaves it empty.
void dock_caption_tip(HWND w, int button, char16_t* out) {
    out[0] = 0;
    docker* d = docker_of_window(w);
    if (!d || !in_splitter(w)) return;
    uint32_t s = split_state(w);
    const char16_t* word = button == 1 ? (minimised(s) ? u"Restore " : u"Minimize ")
                           : button == 2 ? (maximised(s) ? u"Restore " : u"Maximize ")
                           : button == 3 ? u"Close " : nullptr;
    if (word) copy_text(out, 80, word, d->name);
}

void dock_title_with_suffix(const char16_t* text, char16_t* out) {
    size_t n = 0;
    while (text[n] && n < TITLE_KEPT) {
        out[n] = text[n];
        n++;
    }
    copy_text(out + n, 256 - n, u" - ", u"Tavrel APL-64");
}

HMENU dock_docker_menu(uint32_t flags) {
    HMENU m = CreatePopupMenu();
    if (!m) return 0;
    // The first four ids have the values of SC_RESTORE, SC_MINIMIZE, SC_MAXIMIZE and SC_CLOSE.
    AppendMenuW(m, MF_STRING, DOCK_CMD_RESTORE, u"&Restore");
    AppendMenuW(m, MF_STRING, DOCK_CMD_MINIMIZE, u"Mi&nimize");
    AppendMenuW(m, MF_STRING, DOCK_CMD_MAXIMIZE, u"Ma&ximize");
    AppendMenuW(m, MF_STRING, DOCK_CMD_CLOSE, u"&Close");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, DOCK_CMD_UNDOCK, u"&UnDock");
    AppendMenuW(m, MF_STRING, DOCK_CMD_DOCKABLE, u"&Dockable");
    if (!(flags & DKF_NO_ABOVE_ITEM)) AppendMenuW(m, MF_STRING, DOCK_CMD_ABOVE, u"&Above Session");
    if (!(flags & DKF_NO_HIDE_ITEM)) AppendMenuW(m, MF_STRING, DOCK_CMD_HIDE_CAPTION, u"&Hide Caption");
    return m;
}

bool dock_docker_command(HWND w, unsigned command) {
    docker* d = docker_of_window(w);
    if (!d) return false;
    // Sorts out foreign ids before the running flag is looked at, so they get false even while a
    // docker command is under way.
    switch (command) {
        case DOCK_CMD_RESTORE:
        case DOCK_CMD_MINIMIZE:
        case DOCK_CMD_MAXIMIZE:
        case DOCK_CMD_CLOSE:
        case DOCK_CMD_UNDOCK:
        case DOCK_CMD_DOCKABLE:
        case DOCK_CMD_ABOVE:
        case DOCK_CMD_HIDE_CAPTION: break;
        default: return false;
    }
    // one command at a time: a second one for the window meanwhile is ignored
    if (command_running) return true;
    // The commands below may send messages that come back here before they end. Every path from
    // here must reach the reset below, or all later commands would be swallowed.
    command_running = true;
    switch (command) {
        case DOCK_CMD_RESTORE: dock_pane_command(w, 0); break;
        case DOCK_CMD_MINIMIZE: dock_pane_command(w, 128); break;
        case DOCK_CMD_MAXIMIZE: dock_pane_command(w, 256); break;
        case DOCK_CMD_CLOSE: SendMessageW(w, WM_CLOSE, 0, 0); break;
        case DOCK_CMD_DOCKABLE: dock_toggle_flag(w, DKF_DOCKABLE); break;
        case DOCK_CMD_ABOVE: dock_toggle_flag(w, DKF_ABOVE_SESSION); break;
        case DOCK_CMD_HIDE_CAPTION:
            // The last argument is 1 to show and 0 to hide, so the command toggles the present
            // state.
            SendMessageW(w, DKM_SHOW_CAPTION, 0, (d->flags & DKF_CAPTION_HIDDEN) ? 1 : 0);
            break;
        case DOCK_CMD_UNDOCK: dock_show_key(0, d->key); break;
        default: break;
    }
    command_running = false;
    return true;
}
