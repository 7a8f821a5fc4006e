// The per-kind gutter masks and the compiler-errors column's syntax check:
// a trial fix of the window's function and the compiler's diagnostics per line.
#include "syntax_check.h"
#include <string>
#include <vector>
#include "config_lookup.h"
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
}

void editor_syntax_check(edit_window* w) {
    if (!editor_column_shown(w, COLUMN_COMPILER_ERRORS) || !editor_objects.check) return;
    if (w->text.window_kind != WK_EDIT || !(w->text.kind & EK_FUNCTION)) return;
    std::vector<std::u32string> lines = edit_all_lines(&w->text);
    w->checked = lines;
    w->check_clean.assign(lines.size(), 0);
    w->check_messages.assign(lines.size(), {});
    line_source src{&w->checked};
    edit_object_lines in{nullptr, line_source::get, lines.size(), &src};
    std::vector<std::vector<std::u32string>> found(lines.size());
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
