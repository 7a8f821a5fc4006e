// The SI stack's lines as windows: the tracer frame of a level (a trace
// window opened for it when it has none), the text of one line for the
// tree's tips and the tracers' stack combo boxes.
#include "si_frames.h"

#include <string>

#include "debugger_tracers.h"
#include "debugger_windows.h"
#include "editor.h"
#include "frameview.h"
#include "names.h"
#include "sitext.h"
#include "thread.h"
#include "../gui/dialog_subclass.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/windows/window_extras.h"

namespace {

// Ties the lines of the SI stack walk to windows. For text, si_stack_walk hands lines to a sink,
// which either copies one wanted line out for a tip or adds the lines to a tracer's combo box. For
// windows, a stack level is turned into a tracer frame through the key kept in its stack frame,
// and a trace is opened when that key is missing or stale. Work that starts from a tracer's window
// goes through thread_run_as, because the walk reads the current thread's stack.
constexpr int TIP_TEXT_MARGIN = 10;   // pixels beside a tip's text

struct line_search {
    int64_t want;
    char16_t* out;
    size_t cap;
    bool found;
};

// Sink that answers 1 to go on with the walk and 0 to end it at the wanted line. Lines with a
// negative number are passed over.
int find_line(text_walk* w) {
    if (w->line_number < 0) return 1;
    auto* s = reinterpret_cast<line_search*>(w->sink_data);
    if (w->line_number != s->want) return 1;
    size_t n = 0;
    // Stops at the text's end, the caller's room or the walk's buffer, whichever comes first: with
    // cap 4, "abcdef" arrives as "abc" and its zero.
    while (n + 1 < s->cap && n + 1 < w->size && w->text[n]) {
        s->out[n] = w->text[n];
        n++;
    }
    s->out[n] = 0;
    s->found = true;
    return 0;
}

struct combo_fill {
    HWND combo;
};

// Adds in walk order, which fill_stack_combo depends on when it picks the current line by index.
int add_line(text_walk* w) {
    if (w->line_number < 0) return 1;
    auto* c = reinterpret_cast<combo_fill*>(w->sink_data);
    const char16_t* t = w->text;
    // "#.foo" is listed as "foo", while a lone "#" stays.
    if (t[0] == u'#' && t[1] == u'.') t += 2;
    SendMessageW(c->combo, CB_ADDSTRING, 0, LPARAM(t));
    return 1;
}

// Two steps, because GetDlgItem looks only at direct children: the bar in the frame, then the
// combo box in the bar.
HWND stack_combo(HWND frame) {
    HWND bar = frame ? GetDlgItem(frame, TRACER_TOOLBAR_ID) : 0;
    return bar ? GetDlgItem(bar, TRACER_STACK_COMBO_ID) : 0;
}

}  // namespace

HWND si_frame_window(int64_t level) {
    pocket* f = traceable_frame(level);
    if (!f) return 0;
    int key = int(frame_tracer_key(f));
    // A key whose editor window is gone counts the same as no key: a trace is opened and the frame
    // gets the new key.
    if (!key || !editor_window_by_key(key)) {
        pocket* node = frame_function_name(f);
        if (!node) return 0;   // an unnamed dfn has no window to show it
        std::u32string name;
        for (const char16_t* t = sn_name(node); *t; t++) name += char32_t(*t);
        key = editor_open_trace(name.data(), name.size(), long(frame_current_line(f)));
        if (key <= 0) return 0;
        if ((f = traceable_frame(level))) frame_set_tracer_key(f, word(key));   // opening allocates: found afresh
    }
    return tracer_frame_of_key(key);
}

// The output is emptied before the walk, so a false result leaves an empty string, provided there
// was room for one.
bool si_tip_line(int64_t number, char16_t* out, size_t cap) {
    if (!out || !cap) return false;
    out[0] = 0;
    char16_t buffer[TEXT_WALK_UNITS];
    line_search s{number, out, cap, false};
    text_walk walk{};
    walk.sink = find_line;
    walk.sink_data = uintptr_t(&s);
    walk.text = buffer;
    walk.size = TEXT_WALK_UNITS;
    walk.flags = TW_QUALIFY;
    si_stack_walk(&walk);
    return s.found;
}

// TVM_GETITEMRECT takes the item handle in the first bytes of the rectangle it fills, and its 1
// asks for the text part alone. For an item 80 wide with text 120 wide, the width starts at 81 and
// grows to 130.
RECT si_tip_rect(HWND tree, HTREEITEM item) {
    RECT r{0, 0, 0, 0};
    *reinterpret_cast<HTREEITEM*>(&r) = item;
    if (!SendMessageW(tree, TVM_GETITEMRECT, 1, LPARAM(&r))) return RECT{0, 0, 0, 0};
    char16_t text[TEXT_WALK_UNITS] = {};
    TVITEMW t{};
    t.mask = TVIF_TEXT;
    t.hItem = item;
    t.pszText = text;
    t.cchTextMax = int(TEXT_WALK_UNITS);
    SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&t));
    HDC dc = GetDC(tree);
    // The text must be measured in the tree's own font, or the width would not match what is
    // drawn.
    HGDIOBJ font = HGDIOBJ(SendMessageW(tree, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    SIZE s{0, 0};
    GetTextExtentPoint32W(dc, text, int(std::char_traits<char16_t>::length(text)), &s);
    if (old) SelectObject(dc, old);
    ReleaseDC(tree, dc);
    POINT at{r.left - 1, r.top - 1};
    ClientToScreen(tree, &at);
    int width = r.right - r.left + 1;
    if (s.cx + TIP_TEXT_MARGIN > width) width = s.cx + TIP_TEXT_MARGIN;
    RECT out{at.x, at.y, at.x + width, at.y + (r.bottom - r.top)};
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    clamp_rect_to_monitor(cursor, &out, 0);
    return out;
}

namespace {

// Run with the frame's thread current: the walk reads the current thread's stack.
void fill_stack_combo(void* user) {
    HWND frame = HWND(reinterpret_cast<uintptr_t>(user));
    HWND combo = stack_combo(frame);
    // The box is emptied first, since add_line only appends.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    char16_t buffer[TEXT_WALK_UNITS];
    combo_fill c{combo};
    text_walk walk{};
    walk.sink = add_line;
    walk.sink_data = uintptr_t(&c);
    walk.text = buffer;
    walk.size = TEXT_WALK_UNITS;
    walk.flags = TW_QUALIFY;
    si_stack_walk(&walk);
    int key = tracer_frame_key(frame);
    // Resetting the box also dropped its selection, so a tracer without a key or a stack frame
    // shows none chosen.
    if (key && window_frame(word(key))) SendMessageW(combo, CB_SETCURSEL, WPARAM(frame_index_of_key(word(key))), 0);
}

// Carries the level into raise_level and the window back out through the single pointer that
// thread_run_as passes on.
struct level_choice {
    int64_t level;
    HWND shown;
};

void raise_level(void* user) {
    auto* c = static_cast<level_choice*>(user);
    c->shown = si_frame_window(c->level);
    debugger_raise_tracer(c->shown);
}

}  // namespace

void tracer_fill_stack_combo(HWND frame) {
    if (!stack_combo(frame)) return;
    // a thread that runs (or is gone) keeps the list it had
    thread_run_as(uint32_t(GetWindowLongW(frame, 0)), fill_stack_combo, reinterpret_cast<void*>(uintptr_t(frame)));
}

// A negative level is refused before any thread is made current. A nonzero answer from
// thread_run_as counts as failure.
HWND tracer_raise_level(HWND frame, int64_t level) {
    level_choice c{level, 0};
    if (level < 0 || thread_run_as(uint32_t(GetWindowLongW(frame, 0)), raise_level, &c) != 0) return 0;
    return c.shown;
}

void tracer_fill_stack_combos() {
    HWND container = debugger_container();
    for (HWND k = container ? GetWindow(container, GW_CHILD) : 0; k; k = GetWindow(k, GW_HWNDNEXT))
        if (tracer_frame_key(k)) tracer_fill_stack_combo(k);
}
