// An edit window's lines as the match highlighter sees them: its text, the
// per-line marks it keeps, and a repaint of its window for a changed row;
// every window marked again when the option changes.
#include "editor_matches.h"

#include "edit_toolbar.h"
#include "editor.h"
#include "find_highlight.h"
#include "../platform/windows/thread_windows.h"
#include "../platform/windows/winapi.h"

namespace {

long count(void* c) { return edit_line_count(&static_cast<edit_window*>(c)->text); }

const char32_t* line(void* c, long row, size_t* n) {
    const std::u32string& s = edit_line_at(&static_cast<edit_window*>(c)->text, row);
    *n = s.size();
    return s.data();
}

uint8_t* attributes(void* c, long row, bool make) {
    auto* w = static_cast<edit_window*>(c);
    if (row < 0) return nullptr;
    auto& marks = w->match_marks;
    size_t length = edit_line_at(&w->text, row).size();
    if (size_t(row) >= marks.size() || marks[size_t(row)].size() != length) {
        if (!make && (size_t(row) >= marks.size() || marks[size_t(row)].empty())) return nullptr;
        if (size_t(row) >= marks.size()) marks.resize(size_t(row) + 1);
        // a line that changed length since it was marked starts afresh
        marks[size_t(row)].assign(length, 0);
    }
    return length ? marks[size_t(row)].data() : nullptr;
}

void release(void* c, long row) {
    auto* w = static_cast<edit_window*>(c);
    if (row >= 0 && size_t(row) < w->match_marks.size()) w->match_marks[size_t(row)].clear();
}

void repaint(void* c, long) {
    if (HWND h = HWND(static_cast<edit_window*>(c)->handle)) InvalidateRect(h, nullptr, 0);
}

}  // namespace

void editor_highlight_matches(edit_window* w, const char32_t* text, size_t n) {
    if (!w) return;
    highlight_lines lines{w, count, line, attributes, release, repaint};
    highlight_visible_lines(&lines, text, n, w->text.top, w->text.top + w->text.rows);
}

namespace {

int remark_frame(HWND w, LPARAM) {
    if (toolbar_search_box(w)) toolbar_mark_matches(w);
    return 1;
}

}  // namespace

void editor_rehighlight_all() {
    if (highlight_matches_option(2)) {
        // the marks follow each frame's own search box
        EnumThreadWindows(GetCurrentThreadId(), remark_frame, 0);
        return;
    }
    for (int i = 0; edit_window* w = editor_window_at(i); i++) {
        if (w->match_marks.empty()) continue;
        w->match_marks.clear();
        repaint(w, 0);
    }
}

void editor_matches_install() { highlight_option_changed_hook = editor_rehighlight_all; }
