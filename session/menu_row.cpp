// The menu row: which menu and item are chosen, what keys do to them, and
// the text the terminal paints for the row and the open menu.
#include "menu_row.h"
#include <algorithm>
#include "session_frame.h"
#include "../gui/recent_ws.h"
#include "../platform/windows/winapi.h"
#include "../platform/windows/menu.h"
#include "../platform/windows/controls.h"

namespace {

// Drives a window's menus from a terminal by asking the live menu handles for captions and states
// at every step, so the state kept is just two positions and an open flag. menu_row_begin must
// succeed first; input codes then go to menu_row_code until it returns something other than
// MR_GO_ON, with menu_row_layout giving the picture in between. menu_row_finish sends the chosen
// command to the frame.
constexpr int32_t K_ENTER = -4, K_ESCAPE = -7, K_UP = -8, K_DOWN = -9, K_RIGHT = -10, K_LEFT = -11;
constexpr int CAPTION_UNITS = 256;
const char32_t SYSTEM_LABEL[] = U"[-]";

// May be null, as when a bar entry has no submenu, so callers test the result.
HMENU open_menu(const menu_row_state* s) {
    return s->top < 0 ? GetSystemMenu(s->frame, 0) : GetSubMenu(s->bar, s->top);
}

// Cut at 255 characters; empty when the item has no text or does not exist.
std::u16string caption_of(HMENU m, int pos) {
    char16_t b[CAPTION_UNITS];
    int n = GetMenuStringW(m, unsigned(pos), b, CAPTION_UNITS, MF_BYPOSITION);
    return n > 0 ? std::u16string(b, size_t(n)) : std::u16string();
}

// The caption without its ampersands ("&&" is one), and its mnemonic.
std::u32string shown(const std::u16string& c, char32_t* mnemonic) {
    // "&File" gives "File" with mnemonic F, and "Save && Exit" gives "Save & Exit" with none. The
    // first mnemonic wins, and an ampersand at the very end is kept as text.
    std::u32string out;
    if (mnemonic) *mnemonic = 0;
    for (size_t i = 0; i < c.size(); i++) {
        if (c[i] == u'&' && i + 1 < c.size()) {
            i++;
            if (c[i] != u'&' && mnemonic && !*mnemonic) *mnemonic = c[i];
        }
        out += char32_t(c[i]);
    }
    return out;
}

// Folds ASCII letters only; other characters must match exactly.
char32_t fold(char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; }

bool is_separator(HMENU m, int pos) {
    unsigned st = GetMenuState(m, unsigned(pos), MF_BYPOSITION);
    // A missing item yields -1, which has every bit set and would pass the flag test, so it is
    // ruled out first.
    return st != unsigned(-1) && (st & MF_SEPARATOR);
}

bool is_grayed(HMENU m, int pos) {
    unsigned st = GetMenuState(m, unsigned(pos), MF_BYPOSITION);
    // A missing item counts as grayed, which keeps choose from running it.
    return st == unsigned(-1) || (st & (MF_GRAYED | MF_DISABLED));
}

// The next item that is no separator from pos in steps of step; -1 when none.
int next_item(HMENU m, int pos, int step) {
    int n = GetMenuItemCount(m);
    for (int k = 0; k < n; k++) {
        // The second remainder mends the negative one C++ gives: from 0 by -1 among 5 items, (-1 +
        // 5) % 5 = 4. Starting at -1 by 1 gives 0. At most n steps are taken, so a menu of
        // separators alone ends with -1.
        pos = ((pos + step) % n + n) % n;
        if (!is_separator(m, pos)) return pos;
    }
    return -1;
}

int bar_count(const menu_row_state* s) { return GetMenuItemCount(s->bar); }

// The chosen menu drops down: its owner sets the items' states first.
void drop(menu_row_state* s, bool from_end) {
    HMENU m = open_menu(s);
    s->open = true;
    if (m) SendMessageW(s->frame, WM_INITMENUPOPUP, WPARAM(m), LPARAM(s->top < 0 ? 0 : s->top));
    // Picked after the message, because its handler may have changed the items.
    s->item = m ? next_item(m, from_end ? 0 : -1, from_end ? -1 : 1) : -1;
}

void move_top(menu_row_state* s, int step) {
    int n = bar_count(s);
    int t = s->top + step;
    // the system menu stands left of the first menu
    if (t < -1) t = n - 1;
    // Positions form a ring from -1 to n - 1: with 5 menus, Right from 4 goes to -1 and Left from
    // -1 to 4. An open menu stays open and its neighbour drops down in its place.
    if (t >= n) t = -1;
    s->top = t;
    if (s->open) drop(s, false);
}

menu_row_outcome choose(menu_row_state* s, unsigned* id) {
    HMENU m = open_menu(s);
    // A grayed item, or none chosen, leaves the menu open and *id untouched.
    if (!m || s->item < 0 || is_grayed(m, s->item)) return MR_GO_ON;
    unsigned c = GetMenuItemID(m, s->item);
    if (c == unsigned(-1)) return MR_GO_ON;   // a nested menu
    *id = c;
    return s->top < 0 ? MR_SYSCOMMAND : MR_COMMAND;
}

}  // namespace

bool menu_row_begin(menu_row_state* s, HWND frame, HMENU bar) {
    *s = menu_row_state{};
    if (!frame || !bar || GetMenuItemCount(bar) <= 0) return false;
    s->frame = frame;
    s->bar = bar;
    // Lets the owner bring the bar up to date before it is first painted.
    SendMessageW(frame, WM_INITMENU, WPARAM(bar), 0);
    return true;
}

bool menu_row_begin_on_frame(menu_row_state* s) {
    return menu_row_begin(s, session_frame, session_frame ? GetMenu(session_frame) : 0);
}

void menu_row_finish(const menu_row_state* s, menu_row_outcome outcome, unsigned id) {
    // SendMessageW returns after the frame has handled the command, so whatever that handler posts
    // is already queued for the loop below.
    if (outcome == MR_COMMAND) SendMessageW(s->frame, WM_COMMAND, id, 0);
    else if (outcome == MR_SYSCOMMAND) SendMessageW(s->frame, WM_SYSCOMMAND, id, 0);
    // a recent workspace chosen posts its load to the frame: it is queued
    // before the prompt takes the commands, since a terminal pumps no queue
    MSG m;
    while (PeekMessageW(&m, s->frame, RECENT_WS_MESSAGE, RECENT_WS_MESSAGE, PM_REMOVE)) DispatchMessageW(&m);
}

menu_row_outcome menu_row_code(menu_row_state* s, int32_t code, unsigned* id) {
    switch (code) {
        case K_LEFT: move_top(s, -1); return MR_GO_ON;
        case K_RIGHT: move_top(s, 1); return MR_GO_ON;
        case K_DOWN:
        case K_UP:
            // On a closed row Up opens the menu at its last item and Down at its first.
            if (!s->open) drop(s, code == K_UP);
            else if (HMENU m = open_menu(s)) s->item = next_item(m, s->item, code == K_UP ? -1 : 1);
            return MR_GO_ON;
        case K_ENTER:
            if (!s->open) {
                drop(s, false);
                return MR_GO_ON;
            }
            return choose(s, id);
        case K_ESCAPE:
            // The first Escape closes an open menu, and a second one leaves the row.
            if (!s->open) return MR_LEAVE;
            s->open = false;
            s->item = -1;
            return MR_GO_ON;
        default: break;
    }
    // Remaining codes of zero or below are keys without a meaning here; positive ones are
    // characters.
    if (code <= 0) return MR_GO_ON;
    char32_t want = fold(char32_t(code));
    if (!s->open) {
        for (int i = 0; i < bar_count(s); i++) {
            char32_t k;
            shown(caption_of(s->bar, i), &k);
            if (k && fold(k) == want) {
                // Set before drop, which finds the menu through it.
                s->top = i;
                drop(s, false);
                return MR_GO_ON;
            }
        }
        return MR_GO_ON;
    }
    HMENU m = open_menu(s);
    for (int i = 0; m && i < GetMenuItemCount(m); i++) {
        char32_t k;
        shown(caption_of(m, i), &k);
        if (k && fold(k) == want) {
            s->item = i;
            // The first match runs at once without Enter. If it is grayed or nested, the choice
            // merely moves there.
            return choose(s, id);
        }
    }
    return MR_GO_ON;
}

void menu_row_layout(const menu_row_state* s, menu_row_view* v) {
    *v = menu_row_view{};
    v->row = U" ";
    auto place = [&](const std::u32string& label, bool chosen) {
        int from = int(v->row.size());
        v->row += U" " + label + U" ";
        // Columns are half-open. With the system label first, " [-] " covers 1 to 6 and a
        // following "File" covers 6 to 12.
        if (chosen) {
            v->chosen_from = from;
            v->chosen_to = int(v->row.size());
            v->drop_column = from;
        }
    };
    place(SYSTEM_LABEL, s->top < 0);
    for (int i = 0; i < bar_count(s); i++) place(shown(caption_of(s->bar, i), nullptr), s->top == i);
    if (!s->open) return;
    HMENU m = open_menu(s);
    int n = m ? GetMenuItemCount(m) : 0;
    // caption, then the shortcut text after the tab, right-aligned
    std::vector<std::u32string> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    size_t wl = 0, wr = 0;
    for (int i = 0; i < n; i++) {
        std::u32string t = shown(caption_of(m, i), nullptr);
        size_t tab = t.find(U'\t');
        // Without a tab the position is npos, and substr takes the whole caption.
        left[size_t(i)] = t.substr(0, tab);
        if (tab != std::u32string::npos) right[size_t(i)] = t.substr(tab + 1);
        wl = std::max(wl, left[size_t(i)].size());
        wr = std::max(wr, right[size_t(i)].size());
    }
    // Two columns for the check mark, the widest caption, a gap of two plus the widest shortcut if
    // there is one, and a closing blank. "Open" with "Ctrl+O" beside "Save As" gives 2 + 7 + 8 + 1
    // = 18.
    size_t width = 2 + wl + (wr ? 2 + wr : 0) + 1;
    for (int i = 0; i < n; i++) {
        bool sep = is_separator(m, i);
        unsigned st = GetMenuState(m, unsigned(i), MF_BYPOSITION);
        std::u32string line;
        if (sep) {
            line.assign(width, U'-');
        } else {
            line = (st != unsigned(-1) && (st & MF_CHECKED)) ? U"\u2713 " : U"  ";
            line += left[size_t(i)];
            // In that example "Open" gets 18 - 1 - 6 - 6 = 5 blanks. The width covers the widest
            // of both parts, so this unsigned difference cannot wrap.
            line.append(width - 1 - line.size() - right[size_t(i)].size(), U' ');
            line += right[size_t(i)] + U" ";
        }
        v->lines.push_back(line);
        v->separator.push_back(sep);
        // The three vectors grow together and separators take a line too, so a menu position,
        // chosen_line included, indexes them directly.
        v->grayed.push_back(!sep && is_grayed(m, i));
    }
    v->chosen_line = s->item;
}
