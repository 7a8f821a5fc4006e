// SelText of an Edit or RichEdit: 1-origin positions whatever ⎕IO, or
// (line column) pairs of a multi-line one, limited to the text.
#include <algorithm>
#include <cstdlib>

#include "ctl_lists.h"
#include "gui_model.h"
#include "wndproc.h"
#include "error.h"
#include "../platform/windows/controls.h"
#include "../platform/comctl/view_controls.h"

namespace {

constexpr int ID_SELTEXT = 138, C_RICHEDIT = 47;

bool numeric_simple(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY && !gui_is_text(v);
}

// Returns 0 or an error code instead of signalling, so callers decide what a bad value means. A
// scalar passes the rank test and fails on length.
int whole_pair(word v) {
    if (!numeric_simple(v)) return ERR_DOMAIN;
    if (pocket_rank(as_pocket(v)) > 1) return ERR_RANK;
    if (gui_count(v) != 2) return ERR_LENGTH;
    for (uint64_t i = 0; i < 2; i++)
        if (int64_t x; !gui_whole_at(v, i, INT32_MIN, INT32_MAX, &x)) return ERR_DOMAIN;
    return 0;
}

bool multi_line(HWND w) { return GetWindowLongPtrW(w, GWL_STYLE) & ES_MULTILINE; }

// The control's whole text (the caller frees it) and its length.
char16_t* control_text(HWND w, int* len) {
    *len = std::max(0, GetWindowTextLengthW(w));
    // One unit more than the length, for the terminating null that GetWindowTextW writes.
    auto* t = static_cast<char16_t*>(malloc((size_t(*len) + 1) * sizeof(char16_t)));
    if (!t) {
        *len = 0;
        return nullptr;
    }
    *len = std::max(0, GetWindowTextW(w, t, *len + 1));
    return t;
}

// Where line (from 0) starts and how many units it has before its break.
void line_extent(const char16_t* t, int len, int line, int* start, int* length) {
    // Stops just after the line-th line feed, or at the end of the text when there are fewer.
    int at = 0;
    for (int l = 0; l < line && at < len; at++)
        if (t[at] == u'\n') l++;
    // The end falls before the CR as well as the LF, so a column can't land inside a line break.
    int end = at;
    while (end < len && t[end] != u'\r' && t[end] != u'\n') end++;
    *start = at;
    *length = end - at;
}

// A (line column) pair, both from 1, to a position from 0 within the text.
int position_of(const char16_t* t, int len, int64_t line, int64_t column) {
    // An empty text still has one line, which keeps the clamp's bounds in order.
    int lines = 1;
    for (int i = 0; i < len; i++) lines += t[i] == u'\n';
    line = std::clamp<int64_t>(line, 1, lines);
    int start, length;
    line_extent(t, len, int(line - 1), &start, &length);
    // Column length + 1 is the place after the line's last character. In "ab", CR, LF, "cd", the
    // pair (2 9) finds start 4 and length 2, so the column becomes 3 and the result is 6.
    column = std::clamp<int64_t>(column, 1, length + 1);
    return start + int(column) - 1;
}

// The inverse of position_of for places within the text: in "ab", CR, LF, "cd", position 5 has its
// line starting at 4 and gives (2 2). The caller keeps pos within the text's length.
void pair_of(const char16_t* t, int pos, int32_t* line, int32_t* column) {
    int l = 0, start = 0;
    for (int i = 0; i < pos; i++)
        if (t[i] == u'\n') l++, start = i + 1;
    *line = l + 1;
    *column = pos - start + 1;
}

// A rich-edit control's position of a place in its CR LF text: one fewer
// for each line break before it; and back.
int rich_position(const char16_t* t, int at) {
    // Only a CR LF lying wholly before the place counts: in "ab", CR, LF, "cd", place 4 becomes 3.
    int breaks = 0;
    for (int i = 0; i + 1 < at; i++)
        if (t[i] == u'\r' && t[i + 1] == u'\n') breaks++;
    return at - breaks;
}
int text_index(const char16_t* t, int len, int position) {
    // A CR LF takes one step of c but two of i, so position 3 in that text leads back to 4. A
    // position past the end stops at len.
    int i = 0;
    for (int c = 0; i < len && c < position; c++, i++)
        if (t[i] == u'\r' && i + 1 < len && t[i + 1] == u'\n') i++;
    return i;
}

}  // namespace

// Takes a two-item vector, either two whole numbers or two nested pairs of them, and returns 0 or
// the error code of the first test that fails.
int edit_sel_text_check(word v) {
    if (!is_pocket_word(v)) return ERR_DOMAIN;
    pocket* p = as_pocket(v);
    if (gui_is_text(v)) return ERR_DOMAIN;
    if (pocket_rank(p) != 1) return ERR_RANK;
    if (pocket_element_count(p) != 2) return ERR_LENGTH;
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY) return whole_pair(v);
    for (int i = 0; i < 2; i++)
        if (int e = whole_pair(gui_items(v)[i])) return e;
    return 0;
}

void edit_sel_text_write(int n, HWND w) {
    word v = gui_other_value(n, ID_SELTEXT);
    // Held while the selection is set by the program; each way out below must lower it again.
    gui_quiet_change++;
    // With no value, or one that fails the check, the caret goes to the start of the text.
    if (!v || edit_sel_text_check(v)) {
        SendMessageW(w, EM_SETSEL, 0, 0);
        gui_quiet_change--;
        return;
    }
    // A simple pair leaves both lines at 1, so its numbers are taken as columns of the first line
    // and clamped to it.
    int64_t l1 = 1, c1, l2 = 1, c2;
    bool pairs = pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY;
    if (pairs) {
        l1 = int64_t(gui_num_at(gui_items(v)[0], 0));
        c1 = int64_t(gui_num_at(gui_items(v)[0], 1));
        l2 = int64_t(gui_num_at(gui_items(v)[1], 0));
        c2 = int64_t(gui_num_at(gui_items(v)[1], 1));
    } else {
        c1 = int64_t(gui_num_at(v, 0));
        c2 = int64_t(gui_num_at(v, 1));
    }
    int len;
    char16_t* t = control_text(w, &len);
    int s = t ? position_of(t, len, l1, c1) : 0, e = t ? position_of(t, len, l2, c2) : 0;
    // A rich edit counts a line break as one position, so the CR LF places are converted while the
    // text is still held.
    if (t && gui_class_of(n) == C_RICHEDIT) {
        CHARRANGE r{rich_position(t, s), rich_position(t, e)};
        free(t);
        SendMessageW(w, EM_EXSETSEL, 0, LPARAM(&r));
        SendMessageW(w, EM_SCROLLCARET, 0, 0);
        gui_quiet_change--;
        return;
    }
    free(t);
    SendMessageW(w, EM_SETSEL, WPARAM(s), LPARAM(e));
    SendMessageW(w, EM_SCROLLCARET, 0, 0);
    gui_quiet_change--;
}

pocket* edit_sel_text_read(HWND w, bool rich) {
    uint32_t s = 0, e = 0;
    if (rich) {
        CHARRANGE r{0, 0};
        SendMessageW(w, EM_EXGETSEL, 0, LPARAM(&r));
        s = uint32_t(r.cpMin), e = uint32_t(r.cpMax);
    } else {
        SendMessageW(w, EM_GETSEL, WPARAM(&s), LPARAM(&e));
    }
    // A single line needs no text: the positions from 0 just become positions from 1.
    if (!multi_line(w)) {
        pocket* r = pocket_alloc(ET_INT32, 1, 2);
        static_cast<int32_t*>(pocket_data(r))[0] = int32_t(s + 1);
        static_cast<int32_t*>(pocket_data(r))[1] = int32_t(e + 1);
        return r;
    }
    int len;
    char16_t* t = control_text(w, &len);
    // Start line, start column, end line, end column; this stays (1 1)(1 1) if the text can't be
    // had.
    int32_t a[4] = {1, 1, 1, 1};
    if (t && rich) s = uint32_t(text_index(t, len, int(s))), e = uint32_t(text_index(t, len, int(e)));
    if (t) {
        // The limit keeps pair_of from reading beyond the text.
        pair_of(t, std::min(int(s), len), &a[0], &a[1]);
        pair_of(t, std::min(int(e), len), &a[2], &a[3]);
        free(t);
    }
    temps_node r;
    temps_push(&r, pocket_alloc(ET_NESTED, 1, 2));
    // Each item holds a valid reference before the next allocation, and release_slot below has one
    // to give up.
    for (int i = 0; i < 2; i++) gui_items(r.pocket)[i] = as_word(add_ref(shared_zero()));
    for (int i = 0; i < 2; i++) {
        pocket* pair = pocket_alloc(ET_INT32, 1, 2);
        static_cast<int32_t*>(pocket_data(pair))[0] = a[2 * i];
        static_cast<int32_t*>(pocket_data(pair))[1] = a[2 * i + 1];
        release_slot(&gui_items(r.pocket)[i]);
        gui_items(r.pocket)[i] = as_word(pair);
    }
    temps_pop(&r);
    return as_pocket(r.pocket);
}
