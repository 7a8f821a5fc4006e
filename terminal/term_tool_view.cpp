// The current tool view painted on the terminal and its keys: TB and BT walk
// the ring, Up and Down move a list's or tree's selection (other windows
// scroll), the screen keys scroll, Escape gives the screen back to the session.
#include "term_tool_view.h"
#include <algorithm>
#include "term_colours.h"
#include "term_width.h"
#include "../session/layer_view.h"
#include "../session/tool_views.h"
#include "../platform/windows/winapi.h"

namespace {

constexpr uint8_t CAPTION_FG = 0, CAPTION_BG = 6;  // tuned: as the edit windows' caption
constexpr int32_t CODE_TB = -5, CODE_BT = -6, CODE_EP = -7, CODE_UC = -8, CODE_DC = -9, CODE_US = -12,
                  CODE_DS = -13, CODE_UL = -16, CODE_DL = -17;

long rows_shown(const term_screen* s) { return std::max(1, s->rows - 1); }
long page = 1;  // the rows the last painting showed: a screen's scroll
bool follow_selection = false;  // the selection moved: the painting shows its row

}  // namespace

bool term_tool_view_paint(term_screen* s) {
    // no view: nothing of the layer is touched (the paint timer comes here)
    if (!tool_view_showing()) return false;
    HWND w = tool_view_current();
    if (!w) return false;
    std::u32string cap = layer_view_caption(w);
    term_screen_put_row(s, 0, cap.data(), cap.size(), CAPTION_FG, CAPTION_BG, 0);
    std::vector<layer_view_row> rows = tool_view_rows(w);
    long shown = rows_shown(s);
    page = shown;
    long top = tool_view_top();
    if (follow_selection) {
        for (size_t i = 0; i < rows.size(); i++)
            if (rows[i].selected || !rows[i].marked.empty()) {
                if (long(i) < top) top = long(i);
                if (long(i) >= top + shown) top = long(i) - shown + 1;
                break;
            }
        follow_selection = false;
    }
    top = std::min(top, std::max(0L, long(rows.size()) - shown));
    tool_view_set_top(top);
    // the window's own text colour reads as the terminal's
    uint32_t plain = GetSysColor(COLOR_WINDOWTEXT);
    for (long r = 0; r < shown; r++) {
        int row = int(r + 1);
        const layer_view_row* v = size_t(top + r) < rows.size() ? &rows[size_t(top + r)] : nullptr;
        uint8_t attr = v && v->selected ? TERM_REVERSE : v && v->heading ? TERM_BOLD : 0;
        auto within = [](const std::vector<std::pair<int, int>>& ranges, size_t i) {
            for (const auto& r : ranges)
                if (int(i) >= r.first && int(i) < r.second) return true;
            return false;
        };
        int col = 0;
        for (size_t i = 0; v && i < v->text.size() && col < s->cols; i++) {
            uint8_t a = attr | (within(v->marked, i) ? TERM_REVERSE : 0) | (within(v->bold, i) ? TERM_BOLD : 0);
            term_cell cell{v->text[i], TERM_DEFAULT_COLOUR, TERM_DEFAULT_COLOUR, a};
            uint32_t c = i < v->colours.size() ? v->colours[i] : LAYER_VIEW_DEFAULT_COLOUR;
            if (c != LAYER_VIEW_DEFAULT_COLOUR && c != plain) term_cell_colour(&cell, c, false);
            if (cell.ch == U'\t') cell.ch = U' ';
            if (term_char_cells(cell.ch) == 2 && col + 1 >= s->cols) cell.ch = U' ';
            int used = term_screen_put_char(s, row, col, cell);
            col += used ? used : 1;
        }
        for (; col < s->cols; col++)
            term_screen_put(s, row, col, term_cell{U' ', TERM_DEFAULT_COLOUR, TERM_DEFAULT_COLOUR, uint8_t(attr & TERM_REVERSE)});
    }
    term_screen_caret(s, 0, 0, CARET_BLOCK, false);
    return true;
}

bool term_tool_view_code(int32_t code, bool with_session) {
    if (code == CODE_TB || code == CODE_BT) return view_ring_cycle(code == CODE_TB ? 1 : -1, with_session);
    if (!tool_view_current()) return false;
    // a view with keys of its own (the Explorer) takes them first
    if (tool_view_own_code(tool_view_current(), code)) {
        follow_selection = true;
        return true;
    }
    long top = tool_view_top();
    switch (code) {
        // a list or tree moves its selection, other windows scroll
        case CODE_UC:
            if (layer_view_move_selection(tool_view_current(), -1)) follow_selection = true;
            else tool_view_set_top(top - 1);
            break;
        case CODE_DC:
            if (layer_view_move_selection(tool_view_current(), 1)) follow_selection = true;
            else tool_view_set_top(top + 1);
            break;
        case CODE_US: tool_view_set_top(top - page); break;
        case CODE_DS: tool_view_set_top(top + page); break;
        case CODE_UL: tool_view_set_top(0); break;
        case CODE_DL: tool_view_set_top(1L << 30); break;  // the painter clamps it
        case CODE_EP: if (with_session) tool_view_make_current(0); break;
        default: break;  // a view takes no typing
    }
    return true;
}
