// The current edit window painted on the terminal: a caption row, the text
// rows with their gutter (line numbers in brackets, the outline column with
// ⊟ and ⊞ at block heads, the line-marker column right of the text) and a
// note row; keys go to the command handler, presses to the gutter's columns.
#include "term_editor.h"
#include "utf8form.h"
#include "term_colours.h"
#include "../session/colour_sets.h"
#include "term_width.h"
#include <algorithm>
#include <string>
#include "../apl/dudav/src/file_links.h"
#include "../apl/dudav/src/quad_ed.h"
#include "../apl/dudav/src/syntaxcolour.h"
#include "../apl/dudav/src/textcolour.h"
#include "../apl/dudav/src/completion.h"
#include "../session/completion_popup.h"
#include "../session/editor.h"
#include "../session/editor_by_key.h"
#include "../session/gutters.h"
#include "../session/line_popup.h"
#include "../session/link_save.h"
#include "../session/link_editor.h"
#include "../session/shortcuts.h"
#include "../session/outline_pane.h"
#include "../session/key_queue.h"
#include "../session/syntax_check.h"
#include "../session/window_state.h"

int term_editor_colouring = 1;

namespace {

// A syntax colour of the current scheme where one gave it (the palette's
// nearest entry), else the terminal's own for the index.
uint8_t scheme_fg(uint8_t index) {
    const colour_set* set = colour_set_of(SET_CURRENT);
    return set->given[index] & 1 ? term_nearest_256(colour_set_fg(set, index)) : terminal_colour_of_index(index);
}

}  // namespace

namespace {

constexpr uint8_t CAPTION_FG = 0, CAPTION_BG = 6;  // tuned: dark text on cyan
constexpr uint8_t SELECTION_ATTR = TERM_REVERSE;
constexpr uint8_t ERROR_BAR_FG = 1;  // red
constexpr uint8_t DIM_COLOUR = 8;    // tuned: bright black for read-only and pendent rows

// The colour scheme's row codes on the terminal's palette: editable rows and
// the trace window of a stack level keep the terminal's own background;
// read-only rows and the trace windows of pendent frames go grey.
uint8_t terminal_background_of_code(uint8_t code) {
    switch (code) {
        case ROW_TRACE_PENDENT: case ROW_READ_ONLY:
        case 233: case 237: case 239: case 241: case 243: case 245: return DIM_COLOUR;
        default: return TERM_DEFAULT_COLOUR;
    }
}

// The window's picture colour (marks and line numbers): grey for a pendent frame.
uint8_t terminal_picture_colour(uint8_t code) { return code == ROW_TRACE_PENDENT ? DIM_COLOUR : TERM_DEFAULT_COLOUR; }
constexpr int CELL_PIXELS = 8;        // tuned: the pixels a terminal cell stands for (the tree's width)

std::u32string widen(const char16_t* s) {
    std::u32string r;
    for (; s && *s; s++) r += char32_t(*s);
    return r;
}

std::u32string decimal(long v) {
    std::string s = std::to_string(v);
    return std::u32string(s.begin(), s.end());
}

// The cells columns from..to−1 of a line take: a wide character two, a
// column past the line's end one blank.
long cells_between(const std::u32string& text, long from, long to) {
    long n = 0;
    for (long c = from; c < to; c++) n += c >= 0 && c < long(text.size()) ? term_char_cells(text[size_t(c)]) : 1;
    return n;
}

int digits(long v) {
    int d = 1;
    while (v >= 10) v /= 10, d++;
    return d;
}

// The gutter of a window: line numbers when asked for, then the outline
// column for kinds that have one.
int line_number_width(const edit_window* w) {
    return editor_column_shown(w, COLUMN_LINE_NUMBERS) ? digits(std::max(1L, edit_line_count(&w->text) - 1)) + 3 : 0;
}

// The edit-only mode: set for the program, or a start on one file.
bool edit_only_here() { return edit_only_mode != 0 || edit_only_active(); }

// The marks column: a cell for each mark the setting offers (a cell stands
// for one mark's slot), none in the edit-only mode or with no mark offered.
int marks_cells(const edit_window* w) {
    if (!(editor_column_mask(w->text.kind) & (1u << COLUMN_MARKS))) return 0;
    return marks_column_width(MARK_SLOT_PIXELS, edit_only_here());
}

bool has_outline_column(const edit_window* w) {
    return (editor_column_mask(w->text.kind) & (1u << COLUMN_OUTLINE)) != 0;
}

// The compiler-errors column: edit windows only, none in the edit-only mode.
int errors_cells(const edit_window* w) {
    if (w->text.window_kind != WK_EDIT || !editor_column_shown(w, COLUMN_COMPILER_ERRORS)) return 0;
    return syntax_column_width(edit_only_here());
}

// The line-marker column right of the text.
int marker_cells(const edit_window* w) { return editor_column_shown(w, COLUMN_LINE_MARKER) ? line_marker_width() : 0; }

// A window's columns from the left: the gutter, the text, the line marker
// and the outline tree pane.
struct column_cells {
    int numbers = 0, marks = 0, outline = 0, errors = 0, text = 0, marker = 0, tree = 0;
    int left() const { return numbers + marks + outline + errors; }
    int marker_at() const { return left() + text; }
};
column_cells painted;   // as the window was last painted: presses and moves are read against it

// The pointer's cell (−1 unknown), the outline block it highlights (by its
// first line) and the line pop-up held up by a press.
int pointer_row = -1, pointer_col = -1;
struct {
    int key = 0;
    long first = -1;
} highlighted;
struct {
    bool up = false;
    int key = 0;
    long line = -1;
} popup;
// The text of a window as one number (its lines, the one being typed as it
// is typed): a press counts only over the text it was made on. Each line's
// length goes in before its characters, so no character a line holds can
// stand for a line end.
uint64_t text_digest(const edit_text& t) {
    uint64_t h = 1469598103934665603ull;   // FNV-1a
    auto add = [&h](const std::u32string& l) {
        h = (h ^ uint64_t(l.size())) * 1099511628211ull;
        for (char32_t c : l) h = (h ^ uint64_t(c)) * 1099511628211ull;
    };
    for (size_t i = 0; i < t.lines.size(); i++) add(long(i) == t.buffered_row ? t.buffer : t.lines[i]);
    if (t.buffered_row >= long(t.lines.size())) add(t.buffer);
    return h;
}

// A left press held on a slot of the marks column: the slot shows the mark
// flipped while the pointer stays on the pressed cell.
struct {
    int key = 0;
    long line = -1;
    uint32_t mark = 0;
    int row = -1, col = -1;
    bool inside = false;
    // the load of the window pressed in: a number is given again to the next
    // window opened, and a trace window keeps its number as it steps on
    uint64_t serial = 0;
    // and the text as it stood: an edit while the button is held moves the lines
    uint64_t text = 0;
} held_mark;

std::u32string caption(const edit_window* w) {
    if (w->text.window_kind == WK_TRACE)
        return U" " + w->name + U"[" + decimal(w->text.anchor) + U"] (Trace)";
    std::u32string c = U" " + editor_caption_member(w) + editor_link_caption(w) + U" (" + widen(edit_type_table[edit_type_row_of(w->text.kind)].name) + U")";
    if (w->syntax_mode == 2) c += U" ( coloured as JSON )";
    if (w->syntax_mode == 3) c += U" ( coloured as XML )";
    if (w->info.unscripted && w->info.name_class != 0) c += U" [unscripted]";
    if (w->text.read_only) c += U" [read only]";
    if (w->text.modified & 1) c += U" [modified]";
    int count = 0;
    for (int i = 0; editor_window_at(i); i++) count += !editor_window_at(i)->record_only;
    if (count > 1) c += U"  window " + decimal(w->key) + U" of " + decimal(count);
    // the last state message's note: a search that wrapped
    std::u32string state = editor_state_caption(w->key);
    if (state.rfind(U"  Search wrapped", 0) == 0) c += state;
    return c;
}

constexpr char32_t LINE_MARK = U'▸';
constexpr uint8_t POPUP_FG = 0, POPUP_BG = 230;   // tuned: dark text on pale yellow, as tips show

// The compiler-errors column's tip for a line, on one row: each run of line
// ends and tabs a blank. Empty when the line passed clean.
std::u32string check_note(const edit_window* w, long line) {
    std::vector<char32_t> m(editor_line_messages(w, line, nullptr, 0));
    editor_line_messages(w, line, m.data(), m.size());
    std::u16string messages;
    for (size_t i = 0; i + 1 < m.size(); i++) utf16_append(messages, m[i]);
    std::u16string tip = syntax_tooltip(true, editor_line_checked_clean(w, line), messages);
    std::u32string note;
    for (uint64_t i = 0; i < tip.size();) {
        char32_t c = utf16_next(tip.data(), tip.size(), &i);
        bool gap = c == U'\n' || c == U'\t';
        if (gap && !note.empty() && note.back() == U' ') continue;
        note += gap ? U' ' : c;
    }
    return note;
}

// The line pop-up over the pane from the line's row down: the bracketed
// number over the gutter, then the whole line; when it does not fit one row
// the rest wraps onto rows that start a cell past the gutter, behind a bar.
void paint_line_popup(term_screen* s, edit_window* w, int text_rows) {
    edit_text* t = &w->text;
    if (popup.line < 0 || popup.line >= edit_line_count(t)) return;
    int gutter = painted.left();
    std::u32string text =
        line_popup_text(gutter, popup.line, edit_line_at(t, popup.line), size_t(text_rows) * size_t(s->cols));
    long cells = cells_between(text, 0, long(text.size()));
    bool one_row = cells + 2 < s->cols;
    int start = gutter + 1 < s->cols ? gutter + 1 : 0;   // where later rows start
    // the characters of each row
    std::vector<std::pair<size_t, size_t>> rows;
    size_t at = 0;
    while (at < text.size() || rows.empty()) {
        int room = rows.empty() ? s->cols : s->cols - start, used = 0;
        size_t from = at;
        while (at < text.size() && used + term_char_cells(text[at]) <= room) used += term_char_cells(text[at++]);
        if (at == from && at < text.size()) at++;   // a cell too narrow for the character
        rows.push_back({from, at});
    }
    int top = int(row_of_line(t, popup.line) - t->top) + 1;
    if (top + int(rows.size()) - 1 > text_rows) top = std::max(1, text_rows - int(rows.size()) + 1);
    for (size_t r = 0; r < rows.size() && top + int(r) <= text_rows; r++) {
        int row = top + int(r), col = 0, end = one_row ? int(cells) + 2 : s->cols;
        auto put = [&](char32_t ch) {
            int used = term_screen_put_char(s, row, col, term_cell{ch, POPUP_FG, POPUP_BG, 0});
            col += used ? used : 1;
        };
        if (r > 0) {
            while (col < start - 1) put(U' ');
            if (start > 0) put(U'│');
        }
        for (size_t k = rows[r].first; k < rows[r].second && col < s->cols; k++) put(text[k]);
        while (col < end) put(U' ');
    }
}

}  // namespace

bool term_editor_paint(term_screen* s) {
    edit_window* w = editor_current();
    if (!w) return false;
    edit_text* t = &w->text;
    int text_rows = std::max(1, s->rows - 2);
    int numbers = line_number_width(w);
    int outline = has_outline_column(w) ? 1 : 0;
    int marks = marks_cells(w);
    int errors = errors_cells(w);
    int marker = marker_cells(w);
    // the outline tree pane on the right, a bar between, at most a third of the width
    int tree = w->tree ? std::min(editor_outline_pane_cells(CELL_PIXELS), s->cols / 3) : 0;
    int text_cols = std::max(1, s->cols - numbers - marks - outline - errors - marker - tree);
    painted = {numbers, marks, outline, errors, text_cols, marker, tree};
    if (highlighted.key != w->key) highlighted = {w->key, -1};
    if (t->rows != text_rows || t->columns != text_cols) edit_set_size(t, text_rows, text_cols);
    edit_scroll_into_view(t);
    // the window's columns are characters: where wide ones fill the cells
    // first, the text scrolls further so that the caret's character shows whole
    const std::u32string caret_line = edit_line_at(t, t->cursor_row);
    while (t->left < t->cursor_column && cells_between(caret_line, t->left, t->cursor_column + 1) > text_cols) t->left++;

    std::u32string cap = caption(w);
    term_screen_put_row(s, 0, cap.data(), cap.size(), CAPTION_FG, CAPTION_BG, 0);

    // a function's lines are coloured together: header locals and control
    // structures pair up across lines
    std::vector<std::vector<uint8_t>> codes;
    if (term_editor_colouring && (w->syntax_mode == 2 || w->syntax_mode == 3)) {
        // JSON and XML are classified over the whole text at once
        long n = edit_line_count(t);
        std::vector<const char32_t*> texts(static_cast<size_t>(n));
        std::vector<size_t> lengths(static_cast<size_t>(n));
        size_t total = 0;
        for (long i = 0; i < n; i++) {
            const std::u32string& l = edit_line_at(t, i);
            texts[size_t(i)] = l.data();
            lengths[size_t(i)] = l.size();
            total += l.size();
        }
        std::vector<uint8_t> all(total + 1, 0);
        bool ok = true;
        if (w->syntax_mode == 2) ok = colour_json_text(texts.data(), lengths.data(), size_t(n), all.data());
        else colour_xml_text(texts.data(), lengths.data(), size_t(n), all.data());
        if (ok) {
            codes.resize(size_t(n));
            size_t at = 0;
            for (long i = 0; i < n; i++) {
                codes[size_t(i)].assign(all.begin() + long(at), all.begin() + long(at + lengths[size_t(i)]));
                codes[size_t(i)].push_back(0);
                at += lengths[size_t(i)];
            }
        }
    } else if (term_editor_colouring && t->kind == 1) {
        long n = edit_line_count(t);
        codes.resize(size_t(n));
        std::vector<colour_line> cl(static_cast<size_t>(n));
        for (long i = 0; i < n; i++) {
            const std::u32string& l = edit_line_at(t, i);
            codes[size_t(i)].assign(l.size() + 1, 0);
            cl[size_t(i)] = {l.data(), l.size(), codes[size_t(i)].data()};
        }
        if (!colour_text_lines(cl.data(), cl.size(), COLOUR_KIND_FUNCTION)) codes.clear();
    }
    std::vector<uint8_t> bars;
    if (errors) bars = editor_check_bars(w);
    std::vector<outline_pane_row> tree_rows;
    size_t tree_top = 0;
    if (tree) {
        tree_rows = editor_outline_pane_rows(w);
        tree_top = editor_outline_pane_top(w, tree_rows, text_rows);
    }
    std::vector<outline_block> blocks;
    if (outline) blocks = edit_outline(t);
    // the highlighted block's extent runs down the column below its head
    const outline_block* lit = nullptr;
    for (const outline_block& b : blocks)
        if (b.first == highlighted.first) lit = &b;
    bool lit_folded = lit && lit->first + 1 < edit_line_count(t) && t->fold[size_t(lit->first + 1)] > t->fold[size_t(lit->first)];
    long first = 0, last = -1;
    edit_selection_rows(t, &first, &last);
    uint8_t picture = terminal_picture_colour(editor_window_picture_colour(w->key));
    // rows past the text take the colour a line of the window would have
    uint8_t empty_bg = terminal_background_of_code(
        t->window_kind == WK_TRACE ? (editor_window_starts_level(w->key) ? ROW_TRACE_LEVEL : ROW_TRACE_PENDENT)
                                   : editor_row_background(t->kind, t->read_only));
    for (int r = 0; r < text_rows; r++) {
        int row = r + 1;
        long line = line_of_row(t, t->top + r);
        int col = 0;
        uint8_t code = line >= 0 ? editor_line_background(w->key, line, nullptr) : 0;
        // a selected line shows reversed, not in the selection's colour
        uint8_t bg = line < 0 ? empty_bg : code == ROW_SELECTED ? TERM_DEFAULT_COLOUR : terminal_background_of_code(code);
        // a wide character takes two cells; one that does not fit before
        // the limit leaves a blank there
        auto put = [&](char32_t ch, uint8_t attr, uint8_t fg = TERM_DEFAULT_COLOUR, int limit = -1) {
            if (limit < 0) limit = s->cols;
            if (col >= limit) return;
            term_cell cell{ch, fg, bg, attr};
            if (term_char_cells(ch) == 2 && col + 1 >= limit) cell.ch = U' ';
            int used = term_screen_put_char(s, row, col, cell);
            col += used ? used : 1;
        };
        if (numbers) {
            std::u32string n = line >= 0 ? U"[" + decimal(line) + U"]" : U"";
            while (long(n.size()) < numbers) n += U' ';
            for (char32_t c : n) put(c, 0, picture);
        }
        if (marks) {
            // the offered marks' slots in their order: trace, stop, monitor
            uint8_t m = edit_line_marks(t, line);
            // only on the pressed row: the text may have scrolled under the pointer
            if (held_mark.inside && held_mark.serial == w->serial && held_mark.text == text_digest(w->text) &&
                held_mark.line == line && held_mark.row == row && line >= 0)
                m ^= uint8_t(held_mark.mark);
            int used = 0;
            for (auto [bit, glyph] : {std::pair{MARK_TRACE_BIT, U'○'}, {MARK_STOP_BIT, U'●'}, {MARK_MONITOR_BIT, U'◌'}})
                if (marks_shown & bit) put(m & bit ? glyph : U' ', 0, picture), used++;
            for (; used < marks; used++) put(U' ', 0, picture);
        }
        if (outline) {
            char32_t mark = U' ';
            if (lit && !lit_folded && line > lit->first && line <= lit->last) mark = line == lit->last ? U'└' : U'│';
            for (const outline_block& b : blocks)
                if (b.first == line) {
                    bool folded = b.first + 1 < edit_line_count(t) && t->fold[size_t(b.first + 1)] > t->fold[size_t(b.first)];
                    mark = folded ? U'⊞' : U'⊟';
                    break;
                }
            put(mark, lit && line == lit->first ? TERM_REVERSE : 0);
        }
        if (errors) {
            // a bar on a line that did not pass the last check clean
            bool bar = line >= 0 && size_t(line) < bars.size() && bars[size_t(line)];
            put(bar ? U'┃' : U' ', 0, ERROR_BAR_FG);
        }
        uint8_t attr = line >= 0 && line >= first && line <= last ? SELECTION_ATTR : 0;
        const std::u32string& text = line >= 0 ? edit_line_at(t, line) : std::u32string();
        const uint8_t* line_codes = line >= 0 && size_t(line) < codes.size() ? codes[size_t(line)].data() : nullptr;
        int text_end = s->cols - tree - marker;
        for (long c = t->left; col < text_end; c++) {
            bool inside = c < long(text.size());
            uint8_t fg = inside && line_codes ? scheme_fg(code_colour_table[line_codes[c]]) : TERM_DEFAULT_COLOUR;
            uint8_t a = attr | (t->char_selection && edit_char_selected(t, line, c) ? SELECTION_ATTR : 0);
            put(inside ? text[size_t(c)] : U' ', a, fg, text_end);
        }
        if (marker) {
            // a line at least as wide as the text column: a press here shows it whole
            bool wide = line >= 0 && cells_between(text, 0, long(text.size())) >= text_cols;
            put(wide ? LINE_MARK : U' ', 0, picture, text_end + marker);
        }
        if (tree) {
            put(U'│', 0);
            size_t at = tree_top + size_t(r);
            const outline_pane_row* p = at < tree_rows.size() ? &tree_rows[at] : nullptr;
            for (size_t k = 0; col < s->cols; k++)
                put(p && k < p->text.size() ? p->text[k] : U' ', p && p->current ? SELECTION_ATTR : 0);
        }
    }
    if (popup.up && popup.key == w->key) paint_line_popup(s, w, text_rows);
    std::u32string note = editor_message(w);
    // the compiler's note of the line the pointer is on in the errors column
    if (errors && pointer_col == painted.left() - 1 && pointer_row >= 1 && pointer_row <= text_rows) {
        long line = line_of_row(t, t->top + pointer_row - 1);
        if (line >= 0 && size_t(line) < bars.size() && bars[size_t(line)]) note = check_note(w, line);
    }
    if (note.empty() && editor_status_line_shown) {
        note = U"Line " + decimal(t->cursor_row) + U", Column " + decimal(t->cursor_column);
        if (!t->insert_mode) note += U"  overtype";
        std::u32string shape = status_shape_text(w, 15);
        if (!shape.empty()) note += U" " + shape;
        note += status_last_saved_text(w, 7);
        if (errors && size_t(t->cursor_row) < bars.size() && bars[size_t(t->cursor_row)]) {
            std::u32string tip = check_note(w, t->cursor_row);
            if (!tip.empty()) note = tip;
        }
    }
    term_screen_put_row(s, s->rows - 1, note.data(), note.size(), CAPTION_FG, CAPTION_BG, 0);
    long cursor_row = row_of_line(t, t->cursor_row) - t->top + 1;
    long cursor_col = cells_between(caret_line, t->left, t->cursor_column) + painted.left();
    term_screen_caret(s, int(cursor_row), int(std::min<long>(cursor_col, s->cols - 1)),
                      t->insert_mode ? CARET_BAR : CARET_BLOCK, cursor_row >= 1 && cursor_row <= text_rows);
    return true;
}

namespace {

constexpr int32_t MOUSE_FIRST_CODE = -65, MOUSE_LAST_CODE = -56;   // U5 … D1
constexpr int32_t LEFT_DOWN = -56, LEFT_UP = -61, RIGHT_UP = -63;
int column_menu_wanted = 0;
struct press_cell {
    long line = -1;
    uint32_t mark = 0;   // the mark's slot, or OUTLINE_SLOT
    int key = 0;   // the window pressed in: a release in another does nothing
    uint64_t serial = 0;   // and its load, as held_mark's
    uint64_t text = 0;     // and the text as it stood, as held_mark's
};
press_cell pressed;
constexpr uint32_t OUTLINE_SLOT = 1;

// A press on the outline column of a line that starts a block folds or unfolds it.
uint32_t outline_at(edit_window* w, int row, int col, long* line_out) {
    edit_text* t = &w->text;
    if (!has_outline_column(w) || row < 1 || row > t->rows || col != line_number_width(w) + marks_cells(w)) return 0;
    long line = line_of_row(t, t->top + row - 1);
    if (line < 0) return 0;
    std::vector<outline_entry> entries;
    for (const outline_block& b : edit_outline(t)) entries.push_back({b.first, b.last, 0, 0, false});
    if (outline_block_at(entries.data(), entries.size(), line) < 0) return 0;
    *line_out = line;
    return OUTLINE_SLOT;
}

// The mark a left button press at the cell asks for in the marks column, 0
// for none: line 0 (the header) takes only a stop, the others any mark.
uint32_t mark_at(edit_window* w, int row, int col, long* line_out) {
    edit_text* t = &w->text;
    int numbers = line_number_width(w), marks = marks_cells(w);
    if (!marks || w->info.kind != 1 || row < 1 || row > t->rows || col < numbers || col >= numbers + marks) return 0;
    long line = line_of_row(t, t->top + row - 1);
    if (line < 0) return 0;
    *line_out = line;
    uint32_t form = line == 0 ? MARKS_STOP_ONLY_LINE : MARKS_CODE_LINE;
    int x = (col - numbers) * MARK_SLOT_PIXELS + MARK_SLOT_PIXELS / 2;
    return marks_hit_test(form, x, t->window_kind == WK_TRACE ? 1 : 0, editor_window_starts_level(w->key));
}

// The outline block that starts at the line is highlighted (none: −1), the
// one highlighted before not; the pane is painted whole, only changed cells
// reach the terminal, so the blocks need no repaint of their own.
void highlight_block(edit_window* w, long line) {
    std::vector<outline_entry> entries;
    edit_text* t = &w->text;
    for (const outline_block& b : edit_outline(t)) {
        bool folded = b.first + 1 < edit_line_count(t) && t->fold[size_t(b.first + 1)] > t->fold[size_t(b.first)];
        bool lit = highlighted.key == w->key && b.first == highlighted.first;
        entries.push_back({b.first, b.last, 0, lit ? 1u : 0u, folded});
    }
    long block = line >= 0 ? outline_block_at(entries.data(), entries.size(), line) : -1;
    outline_select(entries.data(), entries.size(), block, [](void*, long, long) {}, nullptr);
    highlighted = {w->key, -1};
    for (const outline_entry& e : entries)
        if (e.flags & 1) highlighted.first = e.first;
}

// The line of a text row of the window, −1 for none.
long line_at_row(edit_window* w, int row) {
    if (row < 1 || row > w->text.rows) return -1;
    return line_of_row(&w->text, w->text.top + row - 1);
}

// The terminal reports buttons while an edit window has the screen: a left
// press on a slot of the marks column shows the mark flipped at once, a
// release on the same slot makes the change; on the outline column a press
// and release folds or unfolds the block; a left press on the line-marker
// column shows the whole line until the button is released. The pane is
// cells read from the terminal's own input, not a window of the layer, so
// the mark's gesture follows the pointer here rather than by subclassing.
void mouse_code(edit_window* w, int32_t code) {
    int row = -1, col = -1;
    if (!key_queue_mouse_position(&row, &col)) return;
    long line = -1;
    uint32_t mark = 0;
    if (popup.up) {
        if (code == LEFT_UP) popup = {};
        return;
    }
    if (code == LEFT_DOWN && painted.marker && col == painted.marker_at() && line_at_row(w, row) >= 0) {
        popup = {true, w->key, line_at_row(w, row)};
        held_mark = {};
        return;
    }
    if (code == RIGHT_UP) {
        int numbers = line_number_width(w), marks = marks_cells(w);
        column_menu_wanted = marks && row >= 1 && row <= w->text.rows && col >= numbers && col < numbers + marks ? 1 : 0;
        // the outline menu acts on the row clicked: the cursor goes there
        if (!column_menu_wanted && outline_at(w, row, col, &line)) {
            edit_move_cursor(&w->text, line, 0);
            column_menu_wanted = 2;
        }
        return;
    }
    if (code == LEFT_DOWN || code == LEFT_UP) mark = mark_at(w, row, col, &line);
    if ((code == LEFT_DOWN || code == LEFT_UP) && !mark) mark = outline_at(w, row, col, &line);
    if (code == LEFT_DOWN) {
        pressed = {mark ? line : -1, mark, w->key, w->serial, text_digest(w->text)};
        if (mark == OUTLINE_SLOT) highlight_block(w, line);
        held_mark = {};
        // the pointer may have left the cell within the read that brought the press
        bool on = pointer_row < 0 || (pointer_row == row && pointer_col == col);
        if (mark && mark != OUTLINE_SLOT) held_mark = {w->key, line, mark, row, col, on, w->serial, text_digest(w->text)};
        return;
    }
    if (code != LEFT_UP) return;
    bool same = mark && pressed.mark == mark && pressed.line == line && pressed.serial == w->serial &&
                pressed.text == text_digest(w->text);
    pressed = {};
    held_mark = {};
    if (same && mark == OUTLINE_SLOT) edit_fold_toggle(&w->text, line);
    else if (same) editor_marks_column_toggle(w, line, mark);
}

}  // namespace

void term_editor_pointer(int row, int col) {
    pointer_row = row, pointer_col = col;
    // a held mark reverts while the pointer is off its cell
    if (held_mark.mark) held_mark.inside = row == held_mark.row && col == held_mark.col;
    edit_window* w = editor_current();
    if (!w || !has_outline_column(w)) return;
    // over the outline column the block that starts at the row lights up;
    // elsewhere none
    bool over = col == painted.numbers + painted.marks && painted.outline;
    highlight_block(w, over ? line_at_row(w, row) : -1);
}

int term_editor_take_column_menu() {
    int wanted = column_menu_wanted;
    column_menu_wanted = 0;
    return wanted;
}

bool term_editor_code(int32_t code, bool with_session) {
    bool mouse = code >= MOUSE_FIRST_CODE && code <= MOUSE_LAST_CODE;
    if (popup.up && !mouse && editor_current()) return true;   // keys are lost while the line pop-up is up
    if (code == -5 || code == -6) {  // TB BT
        if (!editor_window_count()) return false;
        editor_cycle(code == -5 ? 1 : -1, with_session);
        return true;
    }
    edit_window* w = editor_current();
    if (!w) return false;
    if (mouse) {
        mouse_code(w, code);
        return true;
    }
    if (completion_popup_is_key_code(code)) {
        // the completion list over the window's line: the caret's line as it is typed
        const edit_text& t = w->text;
        static const std::u32string none;
        const std::u32string& line = t.buffered_row == t.cursor_row                 ? t.buffer
                                     : size_t(t.cursor_row) < t.lines.size() && t.cursor_row >= 0 ? t.lines[size_t(t.cursor_row)]
                                                                                     : none;
        uint32_t flags = t.window_kind == WK_TRACE ? CF_TRACER : CF_EDITOR;
        int vk, mods;
        if (completion_popup_window_code(code, line.data(), line.size(), size_t(std::max<long>(t.cursor_column, 0)), flags,
                                         &vk, &mods))
            return true;
        // not the list's: the key does what it does without a list
        code = shortcut_code_for_key(uint32_t(vk), uint32_t(mods));
        if (!code) return true;
    }
    completion_popup_close();
    editor_command(w, code);
    return true;
}
