// The per-kind gutter masks and the compiler-errors column's syntax check:
// a trial fix of the window's function, or of a script's methods, and the
// compiler's diagnostics per line.
#include "syntax_check.h"
#include <string>
#include <vector>
#include "command_table.h"
#include "config_lookup.h"
#include "outline_tree.h"
#include "../apl/dudav/src/quad_ed.h"

namespace {

constexpr int KIND_ROWS = 17;
uint64_t masks[KIND_ROWS];
bool masks_read = false;

int mask_row(uint32_t kind) {
    if (kind == EK_SESSION) kind = EK_FUNCTION;
    return edit_type_row_of(kind);
}

void read_masks() {
    if (masks_read) return;
    masks_read = true;
    for (int r = 0; r < KIND_ROWS && edit_type_table[r].name; r++) {
        masks[r] = edit_type_table[r].gutter_mask;
        std::u16string key = u"Editor\\Columns\\";
        key += edit_type_table[r].name;
        const char16_t* v = config_value_lookup(key.c_str());
        if (v && *v) {
            uint64_t m = 0;
            bool digits = true;
            for (const char16_t* c = v; *c; c++) {
                if (*c < u'0' || *c > u'9') {
                    digits = false;
                    break;
                }
                m = m * 10 + uint64_t(*c - u'0');
            }
            if (digits) masks[r] = m;
        }
        masks[r] |= 1u << COLUMN_TEXT;
    }
    // the session's own setting, when present, takes the Function row's place
    const char16_t* v = config_value_lookup(u"Editor\\Columns\\Session");
    if (v && *v) {
        uint64_t m = 0;
        for (const char16_t* c = v; *c >= u'0' && *c <= u'9'; c++) m = m * 10 + uint64_t(*c - u'0');
        masks[edit_type_row_of(EK_FUNCTION)] = m | 1u << COLUMN_TEXT;
    }
}

struct line_source {
    const std::vector<std::u32string>* lines;
    static const char32_t* get(void* c, size_t i, size_t* n) {
        const std::u32string& l = (*static_cast<line_source*>(c)->lines)[i];
        *n = l.size();
        return l.data();
    }
};

void note_problem(void* ctx, long line, const char32_t* text, size_t n) {
    edit_window* w = static_cast<edit_window*>(ctx);
    if (line < 0 || size_t(line) >= w->check_clean.size()) return;
    w->check_clean[size_t(line)] = 0;
    w->check_messages[size_t(line)].emplace_back(text, n);
}

}  // namespace

uint64_t editor_column_mask(uint32_t kind) {
    read_masks();
    return masks[mask_row(kind)];
}

bool editor_column_shown(const edit_window* w, int column) {
    return (editor_column_mask(w->text.kind) >> column) & 1;
}

void editor_toggle_column(edit_window* w, int column, int on) {
    read_masks();
    uint64_t& m = masks[mask_row(w->text.kind)];
    bool now = on < 0 ? !((m >> column) & 1) : on != 0;
    if (column == COLUMN_TEXT) now = true;
    if (now) m |= uint64_t(1) << column;
    else m &= ~(uint64_t(1) << column);
    editor_column_save(w->text.kind, m);
    if (column == COLUMN_OUTLINE && !now) edit_unfold_all(&w->text);
    if (column == COLUMN_COMPILER_ERRORS && now) editor_syntax_check(w);
    // items bound to the session's line numbers show the new state
    if (column == COLUMN_LINE_NUMBERS && mask_row(w->text.kind) == mask_row(EK_SESSION))
        session_command_state_changed(16436);
}

namespace {

constexpr uint32_t SCRIPT_KINDS = EK_NAMESPACE | EK_CLASS | EK_INTERFACE;

bool is_script(const edit_window* w) { return w->text.window_kind == WK_EDIT && (w->text.kind & SCRIPT_KINDS); }

bool checkable(const edit_window* w) {
    return editor_column_shown(w, COLUMN_COMPILER_ERRORS) && editor_objects.check && w->text.window_kind == WK_EDIT;
}

// The lines a script's check covers: its ∇ functions and multi-line dfns.
bool method_kind(unsigned kind) { return kind == OK_FUNCTION || kind == OK_DFN; }

// The lines as the window shows them, the line being typed left in its
// buffer (committing it would split its undo step).
std::vector<std::u32string> shown_lines(const edit_window* w) {
    std::vector<std::u32string> lines;
    long n = edit_line_count(&w->text);
    for (long r = 0; r < n; r++) lines.push_back(edit_line_at(&w->text, r));
    return lines;
}

// The check arrays follow the text; when lines came or went they start over.
void align_check(edit_window* w, const std::vector<std::u32string>& lines) {
    if (w->checked.size() == lines.size() && w->check_clean.size() == lines.size() &&
        w->check_messages.size() == lines.size())
        return;
    w->checked = lines;
    w->check_clean.assign(lines.size(), 0);
    w->check_messages.assign(lines.size(), {});
}

struct block_check {
    edit_window* w;
    long first;
};

void note_block_problem(void* ctx, long line, const char32_t* text, size_t n) {
    block_check* b = static_cast<block_check*>(ctx);
    note_problem(b->w, b->first + line, text, n);
}

// One method of a script, lines first to last: a ∇ function is checked
// without its closing ∇ and with the ∇ before its header read as a blank;
// its names are read in the script's namespace (the window's own namespace
// while the script does not exist yet).
bool check_script_block(edit_window* w, const std::vector<std::u32string>& lines, const outline_item& e) {
    long first = e.first, last = e.last;
    for (long r = first; r <= last; r++) {
        w->checked[size_t(r)] = lines[size_t(r)];
        w->check_clean[size_t(r)] = 1;
        w->check_messages[size_t(r)].clear();
    }
    std::vector<std::u32string> text(lines.begin() + first, lines.begin() + last + 1);
    // a method's statements to its class mean nothing to the compiler
    // outside the class: they are read as blank lines
    for (size_t k = 1; k < text.size(); k++) {
        const std::u32string& l = text[k];
        size_t b = l.find_first_not_of(U" \t");
        if (b == std::u32string::npos || l[b] != U':') continue;
        std::u32string word;
        for (size_t c = b + 1; c < l.size() && ((l[c] | 32) >= U'a' && (l[c] | 32) <= U'z'); c++) word += char32_t(l[c] | 32);
        if (word == U"access" || word == U"implements" || word == U"signature" || word == U"attribute") text[k].clear();
    }
    if (e.kind == OK_FUNCTION) {
        std::u32string& h = text.front();
        size_t at = h.find(U'∇');
        if (at != std::u32string::npos) h[at] = U' ';
        if (text.size() > 1) text.pop_back();
    }
    line_source src{&text};
    edit_object_lines in{nullptr, line_source::get, text.size(), &src};
    block_check ctx{w, first};
    std::u32string scoped = w->name + U"." + (e.name.empty() ? U"⍙" : e.name);
    int r = editor_objects.check(scoped.data(), scoped.size(), &in, note_block_problem, &ctx);
    if (r != 0 && r != 1) {
        for (long k = first; k <= last; k++) w->check_messages[size_t(k)].clear(), w->check_clean[size_t(k)] = 1;
        r = editor_objects.check(w->name.data(), w->name.size(), &in, note_block_problem, &ctx);
    }
    if (r != 1) {
        for (long k = first; k <= last; k++) {
            w->check_clean[size_t(k)] = 0;
            w->check_messages[size_t(k)].clear();
        }
        return false;
    }
    for (long k = first; k <= last; k++)
        if (!w->check_clean[size_t(k)]) return false;
    return true;
}

// The method of a script that holds the row, outermost first.
const outline_item* method_at(const outline_items& list, long row) {
    return outline_outermost_function(list, row);
}

}  // namespace

void editor_syntax_check(edit_window* w) {
    if (!checkable(w)) return;
    if (is_script(w)) {
        std::vector<std::u32string> lines = shown_lines(w);
        align_check(w, lines);
        outline_items list = outline_rebuild(lines, true);
        if (const outline_item* e = method_at(list, w->text.cursor_row)) check_script_block(w, lines, *e);
        return;
    }
    if (!(w->text.kind & EK_FUNCTION)) return;
    std::vector<std::u32string> lines = edit_all_lines(&w->text);
    w->checked = lines;
    w->check_clean.assign(lines.size(), 0);
    w->check_messages.assign(lines.size(), {});
    line_source src{&w->checked};
    edit_object_lines in{nullptr, line_source::get, lines.size(), &src};
    // the lines pass unless the compiler names them; a text that does not
    // fix passes nowhere
    std::vector<uint8_t> clean(lines.size(), 1);
    w->check_clean.swap(clean);
    int r = editor_objects.check(w->name.data(), w->name.size(), &in, note_problem, w);
    if (r != 1) {
        w->check_clean.assign(lines.size(), 0);
        w->check_messages.assign(lines.size(), {});
    }
}

void editor_syntax_check_all(edit_window* w) {
    if (!checkable(w) || !is_script(w)) return;
    std::vector<std::u32string> lines = shown_lines(w);
    w->checked = lines;
    w->check_clean.assign(lines.size(), 0);
    w->check_messages.assign(lines.size(), {});
    outline_items list = outline_rebuild(lines, true);
    for (const outline_item& e : list)
        if (method_kind(e.kind) && e.first != e.last) check_script_block(w, lines, e);
}

void editor_syntax_follow_up(edit_window* w) {
    if (!checkable(w) || !is_script(w)) return;
    long row = w->text.cursor_row;
    std::vector<std::u32string> lines = shown_lines(w);
    outline_items list = outline_rebuild(lines, true);
    const outline_item* e = method_at(list, row);
    if (!e) return;
    bool same = w->checked.size() == lines.size();
    for (long r = e->first; same && r <= e->last; r++) same = w->checked[size_t(r)] == lines[size_t(r)];
    if (same) return;  // checked as it stands
    align_check(w, lines);
    check_script_block(w, lines, *e);
}

std::vector<uint8_t> editor_check_bars(const edit_window* w) {
    long n = edit_line_count(&w->text);
    std::vector<uint8_t> bars(size_t(n), 0);
    if (w->text.window_kind != WK_EDIT || !editor_column_shown(w, COLUMN_COMPILER_ERRORS)) return bars;
    if (is_script(w)) {
        for (const outline_item& e : outline_rebuild(shown_lines(w), true))
            if (method_kind(e.kind) && e.first != e.last)
                for (long r = e.first; r <= e.last; r++) bars[size_t(r)] = !editor_line_checked_clean(w, r);
        return bars;
    }
    if (!(w->text.kind & EK_FUNCTION)) return bars;
    for (long r = 0; r < n; r++) bars[size_t(r)] = !editor_line_checked_clean(w, r);
    return bars;
}

bool editor_line_checked_clean(const edit_window* w, long row) {
    if (row < 0 || size_t(row) >= w->check_clean.size() || row >= edit_line_count(&w->text)) return false;
    return w->check_clean[size_t(row)] && edit_line_at(&w->text, row) == w->checked[size_t(row)];
}

size_t editor_line_messages(const edit_window* w, long row, char32_t* buffer, size_t size) {
    if (row < 0 || size_t(row) >= w->check_messages.size()) return 1;
    const std::vector<std::u32string>& m = w->check_messages[size_t(row)];
    size_t need = 1;
    for (const std::u32string& t : m) need += t.size() + 2;
    if (need > size || !buffer) return need;
    size_t at = 0;
    for (size_t i = 0; i < m.size(); i++) {
        if (i) buffer[at++] = U'\n';
        buffer[at++] = U'\t';
        for (char32_t c : m[i]) buffer[at++] = c;
    }
    buffer[at] = 0;
    return need;
}

void editor_column_masks_reset() { masks_read = false; }
