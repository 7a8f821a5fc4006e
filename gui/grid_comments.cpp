// Grid cell comments: the list under the Grid record's comment link (one
// nested item per comment: its text and an int64 field vector, head first),
// the pop-up windows with shadows, the hover timer and the events 220-224.
#include <cmath>
#include <cstdlib>
#include <map>

#include "grid_comments.h"
#include "grid_record.h"
#include "error.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "names.h"
#include "sysvars.h"
#include "window_classes.h"
#include "wndproc.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/gdi/gdi.h"
#include "../platform/dialogs/dialog_box.h"

// Keeps a Grid's comments as a nested list linked to the Grid and shows them as child windows laid
// over it. Calls by event number enter through grid_comment_method, which makes indexes zero-based
// and passes them to the comment_ functions. The mouse goes the other way: the hover timer and the
// pop-up's window procedure build a message, post it through comment_post and act themselves only
// when that returns 0. The list holds each pop-up's handle, and the popups map leads from a window
// back to its Grid. Rebuilding the list changes positions in it, so comments are looked up again
// by cell.
int (*comment_post)(int n, int event, temps_node* message) = gui_post_message;

namespace {

constexpr int COLOR_INFOBK_INDEX = 24;   // the tooltip background

[[noreturn]] void fail(int code, int line) { signal_error(code, 0, 0, "gridcomm", line); }

// Indexes into a comment's int64 vector, with F_COUNT as its length. F_COL and F_ROW are
// zero-based, F_WINDOW is 0 while no pop-up exists, and the F_SAVED_ pair is what end_temporary
// restores while CF_TEMPORARY is set.
enum : int { F_COL, F_ROW, F_XOFF, F_YOFF, F_WIDTH, F_HEIGHT, F_FLAGS, F_SAVED_W, F_SAVED_H, F_WINDOW, F_COUNT };
// The parts of one comment's nested item. C_TEMP_TEXT holds the shared zero when there is no
// temporary text, and update_window then falls back to C_TEXT.
enum : int { C_TEXT, C_FIELDS, C_TEMP_TEXT, C_ITEMS };

word* items(pocket* p) { return static_cast<word*>(pocket_data(p)); }
word list_of(int n) { return grid_link(n, GL_COMMENTS); }
// Gives 0 when the link holds no nested array, which makes the loops over comments do nothing. The
// accessors below make no such test, so an index passed to them must be below this count.
uint64_t list_count(int n) {
    word l = list_of(n);
    return is_pocket_word(l) && pocket_kind_of(as_pocket(l)) == KIND_NESTED_ARRAY ? pocket_element_count(as_pocket(l)) : 0;
}
// Fields of comment i: they move with the heap, read them again after allocating.
int64_t* fields(int n, uint64_t i) {
    pocket* c = as_pocket(items(as_pocket(list_of(n)))[i]);
    return static_cast<int64_t*>(pocket_data(as_pocket(items(c)[C_FIELDS])));
}
word item_of(int n, uint64_t i, int k) { return items(as_pocket(items(as_pocket(list_of(n)))[i]))[k]; }
// Takes over the caller's reference to counted. The new word is stored before the old one is
// released, so the slot never names a released item.
void item_set(int n, uint64_t i, int k, pocket* counted) {
    word* slot = &items(as_pocket(items(as_pocket(list_of(n)))[i]))[k];
    word old = *slot;
    *slot = as_word(counted);
    release_word(old);
}
// A position found here holds only until the list is rebuilt: adding puts a comment at the head,
// showing moves one there, and deleting closes the gap. Callers that do any of these, or destroy a
// window, must search again.
int64_t find(int n, int64_t col, int64_t row) {
    uint64_t m = list_count(n);
    for (uint64_t i = 0; i < m; i++) {
        int64_t* f = fields(n, i);
        if (f[F_COL] == col && f[F_ROW] == row) return int64_t(i);
    }
    return -1;
}
HWND window_of(int n, uint64_t i) { return HWND(uint64_t(fields(n, i)[F_WINDOW])); }

// The list without item i (counted), or with a new item at the head.
pocket* list_without(int n, uint64_t drop) {
    // drop must be an index in the list, since the result has room for exactly m - 1 items. With
    // three comments and drop 1, items 0 and 2 land in places 0 and 1. The kept comments are
    // shared with the old list, each with one more reference.
    uint64_t m = list_count(n);
    pocket* out = pocket_alloc(ET_NESTED, 1, m - 1);
    pocket* l = as_pocket(list_of(n));
    for (uint64_t i = 0, k = 0; i < m; i++)
        if (i != drop) items(out)[k++] = as_word(add_ref(as_pocket(items(l)[i])));
    return out;
}

HWND grid_hwnd(int n) { return HWND(gui_window_handle(n)); }

// ---- pop-up windows ----
struct popup_info {
    int grid;
    RECT hover;   // the cell, one pixel larger right and bottom, while hovering
    bool hovering;
};
// An entry lives from WM_CREATE to WM_DESTROY. Handlers that find no entry treat the window as
// already gone and do nothing.
std::map<HWND, popup_info> popups;
// Left by comment_show for the window's creation.
int creating_grid = 0;
bool creating_hover = false;
RECT creating_hover_rect{};
// Set while comment_hide_all runs, so that popup_destroyed skips its repaint of the Grid for each
// window and one repaint follows at the end.
bool hiding_all = false;

const char16_t* popup_class();

void popup_destroyed(HWND w) {
    auto it = popups.find(w);
    if (it == popups.end()) return;
    int n = it->second.grid;
    // The entry must go before ReleaseCapture below. That call sends WM_CAPTURECHANGED to this
    // same window, and with the entry still there a hovering pop-up would post a hide event in the
    // middle of its destruction.
    popups.erase(it);
    shadow_window_destroy(w);
    if (GetCapture() == w) ReleaseCapture();
    if (!grid_is(n)) return;
    // Needed when the window goes by another way than destroy_window, for instance along with its
    // parent: the comment must not keep a dead handle. After destroy_window the field is already 0
    // and nothing matches.
    uint64_t m = list_count(n);
    for (uint64_t i = 0; i < m; i++)
        if (window_of(n, i) == w) fields(n, i)[F_WINDOW] = 0;
    if (HWND g = grid_hwnd(n); g && !hiding_all) InvalidateRect(g, nullptr, 1);
}

void hide_request(HWND w);
void clicked(HWND w, unsigned msg, WPARAM wp, LPARAM lp);

LRESULT popup_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            // The rich-edit child has id 1, by which the rest of the code finds it, and starts
            // with no size; WM_SIZE stretches it.
            CreateWindowExW(WS_EX_NOPARENTNOTIFY, RICHEDIT_CLASSW, nullptr, WS_CHILD | ES_MULTILINE, 2, 2, 0, 0, w,
                            1, program_instance(), nullptr);
            // This runs inside CreateWindowExW, before comment_show has the handle, so the Grid
            // and the hover state come through the creating_ variables.
            popups[w] = popup_info{creating_grid, creating_hover_rect, creating_hover};
            shadow_window(w, GetParent(w));
            return 0;
        }
        case WM_SIZE: {
            RECT r;
            GetClientRect(w, &r);
            // Leaves a border of 2 pixels in the pop-up's own colour: a client area of 100 by 60
            // gives the editor 96 by 56.
            if (HWND e = GetDlgItem(w, 1)) MoveWindow(e, 2, 2, r.right - 4, r.bottom - 4, 0);
            shadow_window_move(w);
            return 0;
        }
        case WM_MOVE: shadow_window_move(w); return 0;
        case WM_MOUSEMOVE: {
            auto it = popups.find(w);
            if (it == popups.end() || !it->second.hovering) return 0;
            // While the mouse is captured the pointer may be left of or above the pop-up, so the
            // halves of lp are read as signed: 0xFFFB is -5, not 65531.
            POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            // The hover rectangle is in the Grid's client coordinates, so the point is mapped to
            // the parent first. It is leaving the cell, not the pop-up, that ends the hover.
            MapWindowPoints(w, GetParent(w), &p, 1);
            const RECT& h = it->second.hover;
            if (p.x < h.left || p.x >= h.right || p.y < h.top || p.y >= h.bottom) hide_request(w);
            return 0;
        }
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            clicked(w, msg, wp, lp);
            return 0;
        case WM_CAPTURECHANGED: {
            auto it = popups.find(w);
            // lp is the window that gains the capture. Without the capture the pop-up no longer
            // sees the pointer leave the cell, so a hovering one asks to be hidden at once.
            if (it != popups.end() && it->second.hovering && HWND(lp) != w) hide_request(w);
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            RECT r;
            GetClientRect(w, &r);
            HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_INFOBK_INDEX));
            FillRect(dc, &r, b);
            DeleteObject(b);
            EndPaint(w, &ps);
            return 0;
        }
        // WM_PAINT fills the whole client area, so nothing is erased here.
        case WM_ERASEBKGND: return 0;
        case WM_SETTEXT: case WM_GETTEXT: case WM_GETTEXTLENGTH:
            // Passes text messages to the editor, so reading or setting the pop-up's text works on
            // the comment's text.
            if (HWND e = GetDlgItem(w, 1)) return SendMessageW(e, msg, wp, lp);
            return 0;
        case WM_DESTROY: popup_destroyed(w); return 0;
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

const char16_t* popup_class() {
    // The name is copied into a static buffer, cut at 63 characters, so the returned pointer stays
    // valid. Registration happens only when the class is not yet known, which makes repeated calls
    // harmless.
    static char16_t name[64];
    const char16_t* own = instance_class_name(u"TavrelComment");
    int k = 0;
    while (own[k] && k < 63) name[k] = own[k], k++;
    name[k] = 0;
    WNDCLASSW wc{};
    if (!GetClassInfoW(program_instance(), name, &wc)) {
        wc.style = 2051;   // CS_SAVEBITS | CS_HREDRAW | CS_VREDRAW
        wc.lpfnWndProc = popup_proc;
        wc.lpszClassName = u"TavrelComment";
        register_class_from_record(&wc);
    }
    return name;
}

// The text in the pop-up's rich-edit child: one beginning with "{" as rich text.
void update_window(int n, uint64_t i) {
    HWND w = window_of(n, i);
    if (!w) return;
    // A temporary text wins over the stored one for as long as it is set.
    word t = item_of(n, i, C_TEMP_TEXT);
    if (!is_pocket_word(t) || !gui_is_text(t)) t = item_of(n, i, C_TEXT);
    uint64_t length = 0;
    char16_t* s = gui_is_text(t) ? gui_text16_alloc(t, &length) : nullptr;
    bool rich = s && s[0] == u'{';
    // Read only after the text conversion, which may allocate and so move the fields.
    int64_t* f = fields(n, i);
    // The rich flag is worked out anew at each update, so replacing a rich text by a plain one
    // clears it.
    f[F_FLAGS] = rich ? f[F_FLAGS] | CF_RICH : f[F_FLAGS] & ~int64_t(CF_RICH);
    int width = int(f[F_WIDTH]), height = int(f[F_HEIGHT]);
    if (HWND e = GetDlgItem(w, 1)) {
        if (rich) {
            SETTEXTEX st{ST_DEFAULT, CP_UNICODE};
            SendMessageW(e, EM_SETTEXTEX, WPARAM(&st), LPARAM(s));
        } else {
            SetWindowTextW(e, s ? s : u"");
        }
    }
    // SendMessageW and SetWindowTextW return only once the editor has handled the text, so the
    // buffer can go here; free accepts the null of a comment without text.
    free(s);
    RECT r;
    GetWindowRect(w, &r);
    if (r.right - r.left != width || r.bottom - r.top != height)
        SetWindowPos(w, HWND_TOP, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(w, nullptr, 1);
}

void destroy_window(int n, uint64_t i) {
    if (HWND w = window_of(n, i)) {
        // Cleared first because DestroyWindow runs popup_destroyed before it returns. Code reached
        // from there already sees this comment as not shown.
        fields(n, i)[F_WINDOW] = 0;
        DestroyWindow(w);
    }
}

// A temporary showing ends: its text goes and the stored size comes back.
void end_temporary(int n, uint64_t i) {
    int64_t* f = fields(n, i);
    // Without the flag the saved size may never have been set, and copying it would shrink a new
    // comment to 0 by 0.
    if (!(f[F_FLAGS] & CF_TEMPORARY)) return;
    f[F_WIDTH] = f[F_SAVED_W], f[F_HEIGHT] = f[F_SAVED_H];
    f[F_FLAGS] &= ~int64_t(CF_TEMPORARY);
    item_set(n, i, C_TEMP_TEXT, add_ref(shared_zero()));
}

// ---- messages ----
int64_t arg_int(word message, uint64_t k, int64_t otherwise) {
    // An item beyond the end of the message gives the default, while one that is present but not a
    // plain number signals a domain error.
    if (!is_pocket_word(message) || k >= pocket_element_count(as_pocket(message))) return otherwise;
    bool ok;
    word v = gui_items(message)[k];
    // a number, never a number enclosed
    if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY) fail(ERR_DOMAIN, __LINE__);
    int64_t x = gui_int_of(v, &ok);
    if (!ok) fail(ERR_DOMAIN, __LINE__);
    return x;
}
// The item is borrowed from the message, not counted. A missing one gives 0, which comment_add
// takes as an empty text and comment_show as no temporary text.
word arg_item(word message, uint64_t k) {
    if (!is_pocket_word(message) || k >= pocket_element_count(as_pocket(message))) return 0;
    return gui_items(message)[k];
}
// Any negative size becomes -1, which means the default size to comment_add and the present size
// to comment_show. So -7 gives -1 and 40000 gives 32767.
int clamp_size(int64_t v) { return v < 0 ? -1 : v > 32767 ? 32767 : int(v); }

// The hover waiting for its ShowComment: that event's default shows in hover mode.
struct { int grid; int64_t col, row; uintptr_t timer; } hover_pending{}, hover_showing{};

// count must be at least 4, as items 2 and 3 are always written. Negative indexes pass unchanged
// and others get the index origin: with origin 1, row 2 and column 0 are sent as 3 and 1. Items 0
// and 1 stay zero here.
pocket* event_message(int n, int64_t col, int64_t row, int count) {
    pocket* m = pocket_alloc(ET_NESTED, 1, uint64_t(count));
    for (int k = 0; k < count; k++) items(m)[k] = as_word(add_ref(shared_zero()));
    (void)n;
    int io = current_io();
    pocket* r = int_scalar_from_i64(row < 0 ? row : row + io);
    release_word(items(m)[2]);
    items(m)[2] = as_word(r);
    pocket* c = int_scalar_from_i64(col < 0 ? col : col + io);
    release_word(items(m)[3]);
    items(m)[3] = as_word(c);
    return m;
}

void item_put(temps_node* hold, int k, pocket* counted) {
    // The pocket is read from the hold at this point, after the caller has built counted, not
    // through a pointer taken before that allocation. The reference to counted passes to the
    // message.
    word* slot = &items(as_pocket(hold->pocket))[k];
    word old = *slot;
    *slot = as_word(counted);
    release_word(old);
}

void hover_show(int n, int64_t col, int64_t row) {
    int64_t i = find(n, col, row);
    HWND g = grid_hwnd(n);
    if (i < 0 || !g || window_of(n, uint64_t(i))) return;
    RECT cell, client;
    if (!grid_cell_rect_by_index(n, g, col, row, &cell)) return;
    GetClientRect(g, &client);
    int64_t* f = fields(n, uint64_t(i));
    RECT p = comment_popup_rect(cell, client, int(f[F_XOFF]), int(f[F_YOFF]), int(f[F_WIDTH]), int(f[F_HEIGHT]));
    // A pop-up that would lie wholly outside the client area could not be seen, so no event is
    // posted for it.
    if (p.right <= client.left || p.left >= client.right || p.bottom <= client.top || p.top >= client.bottom) return;
    temps_node hold;
    temps_push(&hold, event_message(n, col, row, 7));
    item_put(&hold, 4, int_scalar_from_i64(fields(n, uint64_t(i))[F_HEIGHT]));
    item_put(&hold, 5, int_scalar_from_i64(fields(n, uint64_t(i))[F_WIDTH]));
    item_put(&hold, 6, add_ref(as_pocket(item_of(n, uint64_t(i), C_TEXT))));
    // Must be set before the post, since a callback may call event 223 for this cell while the
    // post is still running.
    hover_showing = {n, col, row, 0};
    int taken = comment_post(n, 223, &hold);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    if (!taken) {
        hover_showing = {};
        // Goes by cell and not by i, because the callback may have changed the list. The -1 sizes
        // and text 0 show the comment as it is stored.
        comment_show(n, col, row, true, -1, -1, 0);
    }
}

void hover_timer(HWND, unsigned, uintptr_t id, uint32_t) {
    // Windows timers repeat, so it is stopped at the first tick.
    KillTimer(0, id);
    auto h = hover_pending;
    // Emptied before any event is posted, so a hover that starts during the callback is not
    // overwritten afterwards.
    hover_pending = {};
    if (!h.grid || !grid_is(h.grid)) return;
    HWND g = grid_hwnd(h.grid);
    RECT cell;
    POINT p;
    // Half a second or a scroll can change what lies under the pointer, so the cell's place and
    // the pointer are both read again. Right and bottom edges are outside: a cell from 10 to 50
    // accepts 10 to 49.
    if (!g || !grid_cell_rect_by_index(h.grid, g, h.col, h.row, &cell) || !GetCursorPos(&p)) return;
    ScreenToClient(g, &p);
    if (p.x < cell.left || p.x >= cell.right || p.y < cell.top || p.y >= cell.bottom) return;
    hover_show(h.grid, h.col, h.row);
}

void hide_request(HWND w) {
    auto it = popups.find(w);
    if (it == popups.end()) return;
    int n = it->second.grid;
    // Cleared before the capture is released. WM_CAPTURECHANGED arrives during that call and would
    // otherwise come back here and post the event twice.
    it->second.hovering = false;
    if (GetCapture() == w) ReleaseCapture();
    if (!grid_is(n)) return;
    uint64_t m = list_count(n);
    for (uint64_t i = 0; i < m; i++) {
        if (window_of(n, i) != w) continue;
        int64_t col = fields(n, i)[F_COL], row = fields(n, i)[F_ROW];
        temps_node hold;
        temps_push(&hold, event_message(n, col, row, 4));
        int taken = comment_post(n, 224, &hold);
        temps_pop(&hold);
        release_slot(&hold.pocket);
        // When a callback takes the event the pop-up stays, no longer hovering, until something
        // else hides it.
        if (!taken) comment_hide(n, col, row);
        return;
    }
}

// A press in the pop-up posts ClickComment (the comment comes to the front
// when no callback takes it); presses and releases outside it, while it
// holds the mouse, go to the window under the pointer.
void clicked(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
    RECT client;
    GetClientRect(w, &client);
    if (p.x < client.left || p.x >= client.right || p.y < client.top || p.y >= client.bottom) {
        if (GetCapture() != w) return;
        POINT s = p;
        ClientToScreen(w, &s);
        HWND under = WindowFromPoint(s);
        // With no window there, or only the pop-up itself, there is nobody to pass the press to.
        if (!under || under == w) return;
        ScreenToClient(under, &s);
        // Packs the point as mouse messages carry it, in the target's client coordinates. Going
        // through uint16_t keeps a negative x out of the upper half: x -3 and y 20 give
        // 0x0014FFFD.
        PostMessageW(under, msg, wp, LPARAM((uint32_t(uint16_t(s.y)) << 16) | uint16_t(s.x)));
        return;
    }
    if (msg != WM_LBUTTONDOWN && msg != WM_RBUTTONDOWN && msg != WM_MBUTTONDOWN) return;
    auto it = popups.find(w);
    if (it == popups.end() || !grid_is(it->second.grid)) return;
    int n = it->second.grid;
    uint64_t m = list_count(n);
    for (uint64_t i = 0; i < m; i++) {
        if (window_of(n, i) != w) continue;
        temps_node hold;
        temps_push(&hold, event_message(n, fields(n, i)[F_COL], fields(n, i)[F_ROW], 6));
        // The button codes are 1 for left, 2 for right and 4 for middle.
        item_put(&hold, 4, int_scalar_from_i64(msg == WM_LBUTTONDOWN ? 1 : msg == WM_RBUTTONDOWN ? 2 : 4));
        item_put(&hold, 5, int_scalar_from_i64(gui_shift_state(wp, false)));
        int taken = comment_post(n, 225, &hold);
        temps_pop(&hold);
        release_slot(&hold.pocket);
        if (!taken) SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
}

}  // namespace

// c is the cell and r the client area, both in the Grid's client coordinates. The normal place is
// right of the cell, shifted by the offsets. With a cell from 150 to 230 across, a client width of
// 300, offset 10 and width 120, the left would be 240 and the right 360, so it flips to 150 - 10 -
// 120 = 20.
RECT comment_popup_rect(const RECT& c, const RECT& r, int x_offset, int y_offset, int width, int height) {
    RECT p;
    p.left = c.right + x_offset;
    if (p.left + width > r.right) {
        int left = c.left - x_offset - width;
        // the side that passes its edge by less
        if (left >= 0 || -left < p.left + width - r.right) p.left = left;
    }
    // Too low a pop-up is pushed up to rest on the client's bottom, but never above 0: with bottom
    // 200 and height 70 the top is 130.
    if (c.bottom + y_offset + height > r.bottom) {
        p.top = r.bottom - height > 0 ? r.bottom - height : 0;
    } else {
        // An offset that would lift the pop-up over the client's top edge is dropped, and it
        // starts 2 pixels below the cell's top instead.
        p.top = c.top + y_offset < r.top ? c.top + 2 : c.top + y_offset;
    }
    p.right = p.left + width, p.bottom = p.top + height;
    return p;
}

bool comment_exists(int n, int64_t col, int64_t row) { return find(n, col, row) >= 0; }
int comment_count(int n) { return int(list_count(n)); }
HWND comment_window(int n, int64_t col, int64_t row) {
    int64_t i = find(n, col, row);
    return i < 0 ? HWND(0) : window_of(n, uint64_t(i));
}

void comment_add(int n, int64_t col, int64_t row, word text, int width, int height) {
    temps_node held;
    // The text may belong to the caller's message, so it is held through the allocations below. A
    // text that is not a pocket becomes an empty one, which keeps C_TEXT a pocket, as comment_get
    // and hover_show need.
    temps_push(&held, is_pocket_word(text) ? add_ref(as_pocket(text)) : add_ref(shared_empty_char()));
    int64_t i = find(n, col, row);
    if (i < 0) {
        temps_node one;
        temps_push(&one, pocket_alloc(ET_NESTED, 1, C_ITEMS));
        // All slots get a valid word before the next allocation; item_put also releases whatever
        // the slot held.
        for (int k = 0; k < C_ITEMS; k++) items(as_pocket(one.pocket))[k] = as_word(add_ref(shared_zero()));
        item_put(&one, C_FIELDS, pocket_alloc(ET_INT64, 1, F_COUNT));
        int64_t* f = static_cast<int64_t*>(pocket_data(as_pocket(items(as_pocket(one.pocket))[C_FIELDS])));
        for (int k = 0; k < F_COUNT; k++) f[k] = 0;
        f[F_COL] = col, f[F_ROW] = row, f[F_XOFF] = COMMENT_X_OFFSET;
        f[F_YOFF] = row == 0 ? COMMENT_Y_OFFSET_ROW0 : COMMENT_Y_OFFSET;
        f[F_FLAGS] = CF_SHADOW;
        uint64_t m = list_count(n);
        pocket* out = pocket_alloc(ET_NESTED, 1, m + 1);
        items(out)[0] = as_word(add_ref(as_pocket(one.pocket)));
        pocket* l = m ? as_pocket(list_of(n)) : nullptr;
        for (uint64_t k = 0; k < m; k++) items(out)[k + 1] = as_word(add_ref(as_pocket(items(l)[k])));
        grid_link_set(n, GL_COMMENTS, out);
        temps_pop(&one);
        // The list took its own reference to the new comment, so the one held here is given back.
        release_slot(&one.pocket);
        i = 0;
    }
    item_set(n, uint64_t(i), C_TEXT, add_ref(as_pocket(held.pocket)));
    // Setting a comment ends a temporary showing without restoring the saved size, because the new
    // size replaces it. An existing comment keeps its offsets, its place in the list and its
    // window, which update_window refreshes.
    item_set(n, uint64_t(i), C_TEMP_TEXT, add_ref(shared_zero()));
    int64_t* f = fields(n, uint64_t(i));
    f[F_WIDTH] = width < 0 ? COMMENT_DEFAULT_WIDTH : width;
    f[F_HEIGHT] = height < 0 ? COMMENT_DEFAULT_HEIGHT : height;
    f[F_FLAGS] &= ~int64_t(CF_TEMPORARY);
    update_window(n, uint64_t(i));
    temps_pop(&held);
    release_slot(&held.pocket);
    if (HWND g = grid_hwnd(n)) InvalidateRect(g, nullptr, 0);
}

void comment_delete(int n, int64_t col, int64_t row) {
    int64_t i = find(n, col, row);
    if (i < 0) return;
    destroy_window(n, uint64_t(i));
    i = find(n, col, row);   // the window's going may not move it, but look again
    if (i < 0) return;
    grid_link_set(n, GL_COMMENTS, list_without(n, uint64_t(i)));
    if (HWND g = grid_hwnd(n)) InvalidateRect(g, nullptr, 0);
}

void comment_delete_all(int n) {
    // The windows must go first, as their handles are found through the list that the next line
    // drops.
    comment_hide_all(n);
    grid_link_set(n, GL_COMMENTS, nullptr);
}

pocket* comment_get(int n, int64_t col, int64_t row) {
    int64_t i = find(n, col, row);
    if (i < 0) return nullptr;
    temps_node hold;
    // Only the five zero-filled slots are of use; the row and column it puts in items 2 and 3 are
    // overwritten by text and height.
    temps_push(&hold, event_message(n, col, row, 5));
    // items 0 and 1 are the row and column here
    int io = current_io();
    int64_t* f = fields(n, uint64_t(i));
    bool temp = f[F_FLAGS] & CF_TEMPORARY;
    // During a temporary showing the stored size is in the saved fields. Both numbers are copied
    // out before item_put's arguments allocate.
    int64_t h = temp ? f[F_SAVED_H] : f[F_HEIGHT], w = temp ? f[F_SAVED_W] : f[F_WIDTH];
    // an index of -1 reads as it was given
    item_put(&hold, 0, int_scalar_from_i64(row < 0 ? row : row + io));
    item_put(&hold, 1, int_scalar_from_i64(col < 0 ? col : col + io));
    item_put(&hold, 2, add_ref(as_pocket(item_of(n, uint64_t(i), C_TEXT))));
    item_put(&hold, 3, int_scalar_from_i64(h));
    item_put(&hold, 4, int_scalar_from_i64(w));
    // Only the hold ends here; the reference is not released but passes to the caller.
    temps_pop(&hold);
    return as_pocket(hold.pocket);
}

void comment_show(int n, int64_t col, int64_t row, bool hover, int width, int height, word text) {
    int64_t i = find(n, col, row);
    if (i < 0) return;
    int64_t* f = fields(n, uint64_t(i));
    // Saved only when no temporary showing is on. A comment of 100 by 50 shown at 200 by 80 and
    // then at 300 by 90 keeps 100 by 50 saved, and hiding it brings that back.
    if (!(f[F_FLAGS] & CF_TEMPORARY)) f[F_SAVED_W] = f[F_WIDTH], f[F_SAVED_H] = f[F_HEIGHT];
    if (is_pocket_word(text) && pocket_element_count(as_pocket(text)) > 0) {
        f[F_FLAGS] |= CF_TEMPORARY;
        item_set(n, uint64_t(i), C_TEMP_TEXT, add_ref(as_pocket(text)));
        f = fields(n, uint64_t(i));
    }
    if (width >= 0) f[F_WIDTH] = width, f[F_FLAGS] |= CF_TEMPORARY;
    if (height >= 0) f[F_HEIGHT] = height, f[F_FLAGS] |= CF_TEMPORARY;
    HWND g = grid_hwnd(n);
    if (window_of(n, uint64_t(i))) {
        auto it = popups.find(window_of(n, uint64_t(i)));
        // Showing an open pop-up again can end its hover but never start one, since the capture is
        // taken only at creation.
        if (it != popups.end()) it->second.hovering = hover && it->second.hovering;
        update_window(n, uint64_t(i));
        return;
    }
    RECT cell, client;
    if (!g || !grid_cell_rect_by_index(n, g, col, row, &cell)) return;   // headless of a window: kept for later
    GetClientRect(g, &client);
    f = fields(n, uint64_t(i));
    RECT p = comment_popup_rect(cell, client, int(f[F_XOFF]), int(f[F_YOFF]), int(f[F_WIDTH]), int(f[F_HEIGHT]));
    creating_grid = n;
    creating_hover = hover;
    // One pixel larger right and bottom, as WM_MOUSEMOVE tests these edges as outside.
    creating_hover_rect = {cell.left, cell.top, cell.right + 1, cell.bottom + 1};
    HWND w = CreateWindowExW(WS_EX_NOPARENTNOTIFY, popup_class(), nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                             p.left, p.top, p.right - p.left, p.bottom - p.top, g, 0, program_instance(), nullptr);
    creating_grid = 0;
    if (!w) return;
    // Creating the window runs its message handlers, so the comment is looked up again before its
    // handle is stored. update_window finds the window only through that field.
    i = find(n, col, row);
    if (i < 0) return;
    fields(n, uint64_t(i))[F_WINDOW] = int64_t(uint64_t(w));
    // the newest showing on top, like the list's head
    if (i > 0) {
        // Moves the comment to the head by building a new list: one keeps the comment and hr the
        // remaining ones alive across the allocations. Showing the last of A, B, C gives C, A, B.
        temps_node one;
        temps_push(&one, add_ref(as_pocket(items(as_pocket(list_of(n)))[i])));
        pocket* rest = list_without(n, uint64_t(i));
        temps_node hr;
        temps_push(&hr, rest);
        uint64_t m = pocket_element_count(as_pocket(hr.pocket));
        pocket* out = pocket_alloc(ET_NESTED, 1, m + 1);
        items(out)[0] = as_word(add_ref(as_pocket(one.pocket)));
        for (uint64_t k = 0; k < m; k++) items(out)[k + 1] = as_word(add_ref(as_pocket(items(as_pocket(hr.pocket))[k])));
        grid_link_set(n, GL_COMMENTS, out);
        temps_pop(&hr);
        release_slot(&hr.pocket);
        temps_pop(&one);
        release_slot(&one.pocket);
        i = 0;
    }
    update_window(n, uint64_t(i));
    // Only a hover takes the mouse, so that moves outside the pop-up still reach popup_proc and it
    // can tell when the pointer leaves the cell.
    if (hover) SetCapture(w);
    // The window was created hidden and appears only now, with its text and size in place, and
    // without taking the activation.
    SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    shadow_window_show(w);
    InvalidateRect(g, nullptr, 0);
}

void comment_hide(int n, int64_t col, int64_t row) {
    // Hiding the cell also ends the wait for its hover event, so a later call of 223 is an
    // ordinary showing.
    if (hover_showing.grid == n && hover_showing.col == col && hover_showing.row == row) hover_showing = {};
    int64_t i = find(n, col, row);
    if (i < 0) return;
    destroy_window(n, uint64_t(i));
    i = find(n, col, row);
    if (i >= 0) end_temporary(n, uint64_t(i));
}

void comment_hide_all(int n) {
    hiding_all = true;
    uint64_t m = list_count(n);
    // The count is read again each turn, because destroying a window runs handlers and i must stay
    // inside the list as it then is.
    for (uint64_t i = 0; i < m && i < list_count(n); i++) {
        destroy_window(n, i);
        end_temporary(n, i);
    }
    hiding_all = false;
    if (HWND g = grid_hwnd(n)) InvalidateRect(g, nullptr, 1);
}

void comments_shift(int n, bool insert, bool rows, int64_t position) {
    int field = rows ? F_ROW : F_COL;
    // For a removal, comments on the removed line go first, with a new search after each since the
    // positions change. Left in place, they would end up on the line that moves in.
    while (!insert) {
        uint64_t m = list_count(n);
        int64_t i = -1;
        for (uint64_t k = 0; k < m && i < 0; k++)
            if (fields(n, k)[field] == position) i = int64_t(k);
        if (i < 0) break;
        destroy_window(n, uint64_t(i));
        grid_link_set(n, GL_COMMENTS, list_without(n, uint64_t(i)));
    }
    uint64_t m = list_count(n);
    for (uint64_t k = 0; k < m; k++) {
        int64_t* f = fields(n, k);
        if (f[field] > position || (insert && f[field] == position)) f[field] += insert ? 1 : -1;
    }
    // shown pop-ups follow their cells
    HWND g = grid_hwnd(n);
    for (uint64_t k = 0; g && k < m; k++) {
        HWND w = window_of(n, k);
        RECT cell, client;
        if (!w || !grid_cell_rect_by_index(n, g, fields(n, k)[F_COL], fields(n, k)[F_ROW], &cell)) continue;
        GetClientRect(g, &client);
        int64_t* f = fields(n, k);
        RECT p = comment_popup_rect(cell, client, int(f[F_XOFF]), int(f[F_YOFF]), int(f[F_WIDTH]), int(f[F_HEIGHT]));
        MoveWindow(w, p.left, p.top, p.right - p.left, p.bottom - p.top, 1);
    }
}

void comments_track_cells(int n) {
    HWND g = grid_hwnd(n);
    if (!g) return;
    RECT area = grid_cells_rect(n, g), client;
    GetClientRect(g, &client);
    // hide_request may run a callback that changes the list, so the count is read at each turn.
    for (uint64_t k = 0; k < list_count(n); k++) {
        HWND w = window_of(n, k);
        if (!w) continue;
        RECT c;
        int64_t* f = fields(n, k);
        // A cell counts as seen when it is wider and higher than one pixel and overlaps the area
        // of the cells.
        bool seen = grid_cell_rect_by_index(n, g, f[F_COL], f[F_ROW], &c) && c.right - c.left > 1 &&
                    c.bottom - c.top > 1 && c.right > area.left && c.left < area.right && c.bottom > area.top &&
                    c.top < area.bottom;
        if (!seen) {
            hide_request(w);
            continue;
        }
        f = fields(n, k);
        RECT p = comment_popup_rect(c, client, int(f[F_XOFF]), int(f[F_YOFF]), int(f[F_WIDTH]), int(f[F_HEIGHT]));
        MoveWindow(w, p.left, p.top, p.right - p.left, p.bottom - p.top, 1);
        // The hover rectangle moves along, or the next mouse move would be tested against the
        // cell's old place and hide the pop-up.
        if (auto it = popups.find(w); it != popups.end()) it->second.hover = {c.left, c.top, c.right + 1, c.bottom + 1};
    }
}

void comments_drop_beyond(int n) {
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    for (;;) {
        uint64_t m = list_count(n);
        int64_t i = -1;
        // Indexes are zero-based, so with 5 rows a comment on row 4 stays and one on row 5 goes.
        // The search starts over after each removal, as the positions have changed.
        for (uint64_t k = 0; k < m && i < 0; k++)
            if (fields(n, k)[F_ROW] >= rows || fields(n, k)[F_COL] >= cols) i = int64_t(k);
        if (i < 0) return;
        destroy_window(n, uint64_t(i));
        grid_link_set(n, GL_COMMENTS, list_without(n, uint64_t(i)));
    }
}

void comment_arrow_head(POINT from, POINT to, POINT* a, POINT* b) {
    constexpr double COS20 = 0.9396926207859, SIN20 = 0.3420201433257, HEAD = 10;
    double dx = from.x - to.x, dy = from.y - to.y, len = std::sqrt(dx * dx + dy * dy);
    // A line without length has no direction; this also avoids dividing by zero.
    if (len == 0) {
        *a = *b = to;
        return;
    }
    // Takes the vector from the tip back along the line, scales it to 10 and turns it 20 degrees
    // each way. The cast cuts towards zero: from (0,0) to (100,0) gives a = (91,-3) and b =
    // (91,3).
    dx = dx / len * HEAD, dy = dy / len * HEAD;
    a->x = to.x + long(dx * COS20 - dy * SIN20), a->y = to.y + long(dx * SIN20 + dy * COS20);
    b->x = to.x + long(dx * COS20 + dy * SIN20), b->y = to.y + long(-dx * SIN20 + dy * COS20);
}

void comment_marks_draw(int n, HWND g, HDC dc) {
    uint64_t m = list_count(n);
    if (!m) return;
    RECT client;
    GetClientRect(g, &client);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), black = CreateSolidBrush(RGB(0, 0, 0));
    HPEN red_pen = CreatePen(0, 1, RGB(255, 0, 0)), black_pen = CreatePen(0, 1, RGB(0, 0, 0));
    HGDIOBJ old_brush = SelectObject(dc, red), old_pen = SelectObject(dc, red_pen);
    for (uint64_t i = 0; i < m; i++) {
        RECT c;
        int64_t* f = fields(n, i);
        if (!grid_cell_rect_by_index(n, g, f[F_COL], f[F_ROW], &c) || c.right - c.left <= 1 || c.bottom - c.top <= 1)
            continue;
        SelectObject(dc, red), SelectObject(dc, red_pen);
        // The mark is a small red triangle in the cell's top-right corner: for right 180 and top
        // 40 its points are (175,40), (180,40) and (180,45).
        POINT mark[3] = {{c.right - 5, c.top}, {c.right, c.top}, {c.right, c.top + 5}};
        Polygon(dc, mark, 3);
        HWND w = window_of(n, i);
        if (!w) continue;
        RECT p;
        GetWindowRect(w, &p);
        POINT tl{p.left, p.top}, tr{p.right, p.top};
        ScreenToClient(g, &tl);
        ScreenToClient(g, &tr);
        // from the pop-up's near top corner to the cell's top-right corner
        POINT from = tl.x >= c.right ? tl : tr, to{c.right, c.top};
        SelectObject(dc, black), SelectObject(dc, black_pen);
        MoveToEx(dc, from.x, from.y, nullptr);
        LineTo(dc, to.x, to.y);
        POINT head[3] = {to, {}, {}};
        comment_arrow_head(from, to, &head[1], &head[2]);
        Polygon(dc, head, 3);
    }
    // The old brush and pen go back first, because GDI objects must not be deleted while selected
    // into a device context.
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(red), DeleteObject(black), DeleteObject(red_pen), DeleteObject(black_pen);
}

void comment_hover(int n, HWND g, int x, int y) {
    RECT client;
    GetClientRect(g, &client);
    if (x < client.left || x >= client.right || y < client.top || y >= client.bottom) return;
    int64_t col, row;
    grid_cell_at(n, g, x, y, &col, &row);
    if (col < 0 || row < 0) return;
    int64_t i = find(n, col, row);
    if (i < 0 || window_of(n, uint64_t(i))) return;
    // Moving within the same cell leaves the running timer alone, so the delay counts from
    // entering the cell.
    if (hover_pending.grid && hover_pending.grid == n && hover_pending.col == col && hover_pending.row == row) return;
    if (hover_pending.timer) KillTimer(0, hover_pending.timer);
    hover_showing = {};   // a ShowComment a callback kept for itself is no longer awaited
    // A timer without a window gets an id chosen by the system, so the returned value must be kept
    // to stop it.
    uintptr_t t = SetTimer(0, COMMENT_HOVER_TIMER, COMMENT_HOVER_MS, hover_timer);
    hover_pending = {n, col, row, t};
}

void comment_hover_cancel(int n) {
    // One pending hover serves all Grids, so another Grid's wait is left alone.
    if (hover_pending.grid != n) return;
    if (hover_pending.timer) KillTimer(0, hover_pending.timer);
    hover_pending = {};
}

pocket* grid_comment_method(int n, int event, word message, int* handled) {
    if (event < 220 || event > 225) return nullptr;
    *handled = 1;
    int io = current_io();
    uint64_t count = is_pocket_word(message) ? pocket_element_count(as_pocket(message)) : 0;
    bool cell_given = count > 3;
    // A missing index reads as -2. For events other than 221 and 224 that fails the check below,
    // so these need a cell.
    int64_t raw_row = arg_int(message, 2, -2), raw_col = arg_int(message, 3, -2);
    // -1 passes as it is, and -2 (every comment, as when no cell is given) for
    // the forms that delete or hide; any other index is a cell of the Grid, or,
    // when the other index is -1, one up to the current cell
    bool all = event == 221 || event == 224;
    if (all && raw_row == -2 && raw_col == -2) cell_given = false;
    int64_t row = raw_row == -1 ? -1 : raw_row - io, col = raw_col == -1 ? -1 : raw_col - io;
    if (cell_given || !all) {
        int64_t rows, cols;
        grid_shape(n, &rows, &cols);
        // With origin 1 and a stored current row of 4, a given row 5 becomes 4 and passes, while 6
        // becomes 5 and is a domain error.
        if (raw_col == -1) rows = grid_state_get(n, GS_CURRENT_ROW) + 1;
        if (raw_row == -1) cols = grid_state_get(n, GS_CURRENT_COLUMN) + 1;
        auto check = [&](int64_t raw, int64_t v, int64_t bound) {
            if (raw == -1 || (raw == -2 && all)) return;
            if (v < 0 || v >= bound) fail(ERR_DOMAIN, __LINE__);
        };
        check(raw_row, row, rows);
        check(raw_col, col, cols);
    }
    switch (event) {
        case 220: {
            word text = arg_item(message, 4);
            // The message has height before width, the reverse of comment_add's parameters.
            int height = clamp_size(arg_int(message, 5, -1)), width = clamp_size(arg_int(message, 6, -1));
            comment_add(n, col, row, text, width, height);
            return int_scalar_from_i64(1);
        }
        case 221:
            if (cell_given) comment_delete(n, col, row);
            else comment_delete_all(n);
            return int_scalar_from_i64(1);
        case 222: return comment_get(n, col, row);   // no comment: the result stays as it was
        case 223: {
            int height = clamp_size(arg_int(message, 4, -1)), width = clamp_size(arg_int(message, 5, -1));
            // This is the call a callback makes after taking the hover event. It is used up here,
            // shows the comment as stored and ignores size and text in the message; the next call
            // for the cell is an ordinary one.
            bool hover = hover_showing.grid == n && hover_showing.col == col && hover_showing.row == row;
            if (hover) {
                hover_showing = {};
                comment_show(n, col, row, true, -1, -1, 0);
            } else {
                comment_show(n, col, row, false, width, height, arg_item(message, 6));
            }
            return int_scalar_from_i64(1);
        }
        case 225: {
            // as a press in its pop-up that no callback took: the comment comes to the front
            int64_t i = find(n, col, row);
            if (HWND w = i >= 0 ? window_of(n, uint64_t(i)) : HWND(0))
                SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return int_scalar_from_i64(1);
        }
        default:
            if (cell_given) comment_hide(n, col, row);
            else comment_hide_all(n);
            return int_scalar_from_i64(1);
    }
}
