// The SI stack window: a tree with one root item per state-indicator line of
// the current thread, rebuilt only when the lines changed, and a single item
// when the stack is too large to list.
#include <cstring>
#include "../gui/dialog_subclass.h"
#include "debugger_windows.h"
#include "dock_caption.h"
#include "si_frames.h"
#include "session_frame.h"
#include "sitext.h"
#include "thread.h"
#include "threaddebug.h"
#include "../gui/window_classes.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

// Lists the current thread's state indicator in a tree. A refresh walks the stack, collects its
// lines in a static array, compares them with the tree and refills it only on a difference; a walk
// that is too long or reports an error gives a single item instead. Each root item carries its
// line index, which later leads from a selection to the tracer to raise and from a hover to the
// tip text. The line array, its count and the refilling flag are shared by all of this, so one
// refresh must end before another starts.
HWND si_stack_window = 0;
// The refresh calls the walk through this pointer, so a replacement must fill the record's text,
// call the sink once per line and report failure in error_code, as the refresh expects.
int (*si_stack_walk)(text_walk* walk) = si_text_walk;

namespace {

constexpr int TREE_ID = 1001;
constexpr int64_t TOO_MANY = 256;   // lines from which the stack is not listed
constexpr uint32_t TREE_STYLE = WS_CHILD | WS_VISIBLE | 0x1000 /* full-row select */ | TVS_INFOTIP | TVS_SHOWSELALWAYS;

HWND tree_of(HWND w) { return w ? GetDlgItem(w, TREE_ID) : 0; }

// The walk's lines, kept so that an unchanged stack leaves the tree alone.
constexpr int KEPT = 256;
// collect stores a line before it tests the limit, so KEPT must not be smaller than TOO_MANY.
char16_t lines[KEPT][TEXT_WALK_UNITS];
int line_count;
bool too_large;
bool refilling = false;   // the tree is being rebuilt: its selection changes are not the user's
constexpr int TTN_SHOW_CODE = -521;

// Takes one line from the walk; 1 asks for more and 0 ends it. Records with a negative line number
// are passed over without being counted.
int collect(text_walk* w) {
    if (w->line_number < 0) return 1;
    size_t n = 0;
    while (n + 1 < TEXT_WALK_UNITS && w->text[n]) n++;
    // Text longer than a row is cut at TEXT_WALK_UNITS - 1 units, which leaves room for the
    // terminator.
    memcpy(lines[line_count], w->text, n * sizeof(char16_t));
    lines[line_count][n] = 0;
    // 255 lines are still listed; the 256th fills the last row and sets too_large. A further call
    // in the same pass would write past the array, so the walk has to stop at the 0.
    if (++line_count < TOO_MANY) return 1;
    too_large = true;
    return 0;
}

// The count is compared first, as it is cheap and settles most changes. The texts are then
// compared in order, including the terminator, so a longer text with the same beginning differs.
// An empty stack matches an empty tree.
bool tree_shows_lines(HWND tree) {
    if (int(SendMessageW(tree, TVM_GETCOUNT, 0, 0)) != line_count) return false;
    HTREEITEM item = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    char16_t text[TEXT_WALK_UNITS];
    for (int i = 0; i < line_count; i++) {
        if (!item) return false;
        TVITEMW t{};
        t.mask = TVIF_TEXT;
        t.hItem = item;
        t.pszText = text;
        t.cchTextMax = int(TEXT_WALK_UNITS);
        text[0] = 0;
        SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&t));
        if (memcmp(text, lines[i], (std::char_traits<char16_t>::length(lines[i]) + 1) * sizeof(char16_t)) != 0)
            return false;
        item = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(item)));
    }
    return true;
}

void add_root(HWND tree, const char16_t* text, LPARAM data) {
    TVINSERTSTRUCTW s{};
    s.hParent = TVI_ROOT;
    s.hInsertAfter = TVI_LAST;
    s.item.mask = TVIF_TEXT | TVIF_PARAM;
    s.item.pszText = const_cast<char16_t*>(text);
    s.item.lParam = data;
    SendMessageW(tree, TVM_INSERTITEMW, 0, LPARAM(&s));
}

void set_title(HWND w) {
    char32_t tid[40];
    size_t n = thread_describe(current_thread_number(), tid, 33);
    // the description already begins "Tid:"
    char16_t title[64] = u"SIstack (";
    size_t at = std::char_traits<char16_t>::length(title);
    // The title starts with 9 units and the loop stops at 62 at the latest, so the closing
    // parenthesis fits at index 62 and the terminator at 63 of the 64.
    for (size_t i = 0; i < n && at < 62; i++) title[at++] = tid[i] < 0x10000 ? char16_t(tid[i]) : u'?';
    title[at++] = u')';
    title[at] = 0;
    SetWindowTextW(w, title);
}

constexpr unsigned MSG_FONT_CHANGED = 2220;
HFONT tree_font = 0;   // the tree's own copy of the caption font, deleted with the tree

void forget_tree_font() {
    if (tree_font) DeleteObject(tree_font);
    tree_font = 0;
}

// The tree in the caption font, with any character set.
void make_tree(HWND w) {
    HWND t = CreateWindowExW(0, u"SysTreeView32", u"", TREE_STYLE, 0, 0, 0, 0, w, uintptr_t(TREE_ID), 0, nullptr);
    // WM_SETFONT does not hand the font over to the control, so the old copy is deleted here.
    // Callers must have destroyed the previous tree first, or it would go on drawing with a
    // deleted font.
    forget_tree_font();
    LOGFONTW lf{};
    // If the caption font cannot be read, the tree keeps its default font and tree_font stays 0.
    if (t && GetObjectW(dock_caption_font(false, false), sizeof lf, &lf)) {
        lf.lfCharSet = DEFAULT_CHARSET;
        tree_font = CreateFontIndirectW(&lf);
        SendMessageW(t, WM_SETFONT, WPARAM(tree_font), 0);
    }
}

LRESULT sistack_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE:
            si_stack_window = w;
            make_tree(w);
            return 0;
        case MSG_FONT_CHANGED: {
            // the tree is made again with the font as it is now
            if (HWND t = tree_of(w)) DestroyWindow(t);
            make_tree(w);
            // The new tree is empty and has no size, so it is fitted to the client area and then
            // filled.
            RECT c;
            GetClientRect(w, &c);
            if (HWND t = tree_of(w)) MoveWindow(t, 0, 0, c.right, c.bottom, 1);
            si_stack_refresh();
            return 0;
        }
        case WM_SIZE: {
            RECT c;
            GetClientRect(w, &c);
            if (HWND t = tree_of(w)) MoveWindow(t, 0, 0, c.right, c.bottom, 1);
            return 0;
        }
        case WM_SETFOCUS:
            if (HWND t = tree_of(w)) SetFocus(t);
            return 0;
        case WM_DESTROY:
            // Clearing the handle first means a refresh during teardown finds no tree. The tree is
            // destroyed before its font for the same reason as in make_tree.
            if (si_stack_window == w) si_stack_window = 0;
            if (HWND t = tree_of(w)) DestroyWindow(t);
            forget_tree_font();
            return 0;
        case WM_NOTIFY: {
            auto* h = reinterpret_cast<NMHDR*>(lp);
            HWND tree = tree_of(w);
            if (!h || !tree) return 0;
            if (h->hwndFrom == tree && int(h->code) == TVN_SELCHANGEDW) {
                // the chosen line's frame comes forward in the Debugger
                if (!refilling) {
                    auto* nm = reinterpret_cast<NMTREEVIEWW*>(lp);
                    // The new item is null when the selection is merely cleared, and then there is
                    // no line to follow.
                    if (nm->itemNew.hItem) debugger_raise_tracer(si_frame_window(int64_t(nm->itemNew.lParam)));
                }
                return 0;
            }
            if (h->hwndFrom == tree && int(h->code) == TVN_GETINFOTIPW) {
                auto* nm = reinterpret_cast<NMTVGETINFOTIPW*>(lp);
                if (nm->pszText && nm->cchTextMax > 0) si_tip_line(int64_t(nm->lParam), nm->pszText, size_t(nm->cchTextMax));
                return 0;
            }
            // The tip is a popup owned by the tree, so GetParent gives the tree. Returning 1 tells
            // the tip that its position has been set here; over no item, 0 leaves the default
            // placement.
            if (int(h->code) == TTN_SHOW_CODE && GetParent(h->hwndFrom) == tree) {
                // the tip stands over the item under the mouse
                POINT p{0, 0};
                GetCursorPos(&p);
                ScreenToClient(tree, &p);
                TVHITTESTINFO hit{p, 0, 0};
                HTREEITEM item = HTREEITEM(SendMessageW(tree, TVM_HITTEST, 0, LPARAM(&hit)));
                if (!item) return 0;
                RECT r = si_tip_rect(tree, item);
                SetWindowPos(h->hwndFrom, 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
                return 1;
            }
            return 0;
        }
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

intptr_t sistack_class_proc(HWND w, unsigned msg, uintptr_t wp, intptr_t lp) { return sistack_proc(w, msg, wp, lp); }

HWND create_in(const char16_t* base, const char16_t* title, dock_create_request* p) {
    if (!p) return 0;
    // Each coordinate and size falls back on its own: a request with only the width given keeps
    // that width and gets 100, 100 and a height of 400.
    return CreateWindowExW(0, instance_class_name(base), title, p->style, p->x == DOCK_DEFAULT ? 100 : p->x,
                           p->y == DOCK_DEFAULT ? 100 : p->y, p->width == DOCK_DEFAULT ? 700 : p->width,
                           p->height == DOCK_DEFAULT ? 400 : p->height, p->parent, 0, 0, nullptr);
}

}  // namespace

HWND si_stack_create(uint32_t, dock_create_request* p) {
    HWND w = create_in(u"TavrelSIstack", u"SIstack", p);
    if (w) dialog_subclass_tool(w, u"SIStack");
    // WM_CREATE has already set si_stack_window and made the tree by now, so the refresh has
    // something to fill.
    if (w) si_stack_refresh();
    return w;
}

HWND si_stack_tree() { return tree_of(si_stack_window); }

void si_stack_refresh() {
    HWND tree = si_stack_tree();
    if (!tree) return;
    line_count = 0;
    too_large = false;
    text_walk walk{};
    static char16_t buffer[TEXT_WALK_UNITS];
    walk.sink = collect;
    walk.text = buffer;
    walk.size = TEXT_WALK_UNITS;
    walk.flags = TW_QUALIFY;
    si_stack_walk(&walk);
    // Raised around the refill only; leaving it set would make the tree ignore the user's
    // selections.
    refilling = true;
    if (too_large || walk.error_code) {
        SendMessageW(tree, TVM_DELETEITEM, 0, LPARAM(TVI_ROOT));
        add_root(tree, u"Stack too large to list", 0);
    } else if (!tree_shows_lines(tree)) {
        SendMessageW(tree, TVM_DELETEITEM, 0, LPARAM(TVI_ROOT));
        // The index becomes the item's data and must equal the line's position in the stack, since
        // si_frame_window and si_tip_line are called with it.
        for (int i = 0; i < line_count; i++) add_root(tree, lines[i], LPARAM(i));
    }
    refilling = false;
    InvalidateRect(tree, nullptr, 1);
    UpdateWindow(tree);
    // Done even when the lines are unchanged, because another thread can have an identical stack.
    set_title(si_stack_window);
}

void si_stack_show() {
    if (!si_stack_window) docker_show(0, DOCK_KEY_SISTACK, nullptr);
    // Tested again because showing the window may have failed; on success its WM_CREATE has set
    // the handle.
    if (si_stack_window) SetFocus(si_stack_window);
}

namespace debugger_sistack_detail {
// Must run before the window is first created, since the handle and the tree are both set up in
// this procedure's WM_CREATE.
void install() { set_session_class_proc(u"TavrelSIstack", sistack_class_proc); }
HWND create(const char16_t* base, const char16_t* title, dock_create_request* p) { return create_in(base, title, p); }
}  // namespace debugger_sistack_detail
