// The current tool view painted on the terminal and its keys: TB and BT walk
// the ring, the cursor keys scroll, Escape gives the screen back to the
// session.
#include "term_tool_view.h"
#include <algorithm>
#include "term_colours.h"
#include "term_width.h"
#include "../../session/layer_view.h"
#include "../../session/tool_views.h"
#include "../windows/winapi.h"

namespace {

constexpr uint8_t CAPTION_FG = 0, CAPTION_BG = 6;  // tuned: as the edit windows' caption
constexpr int32_t CODE_TB = -5, CODE_BT = -6, CODE_EP = -7, CODE_UC = -8, CODE_DC = -9, CODE_US = -12,
                  CODE_DS = -13, CODE_UL = -16, CODE_DL = -17;

long rows_shown(const term_screen* s) { return std::max(1, s->rows - 1); }
long page = 1;  // the rows the last painting showed: a screen's scroll

}  // namespace

bool term_tool_view_paint(term_screen* s) {
    HWND w = tool_view_current();
    if (!w) return false;
    std::u32string cap = layer_view_caption(w);
    term_screen_put_row(s, 0, cap.data(), cap.size(), CAPTION_FG, CAPTION_BG, 0);
    std::vector<layer_view_row> rows = layer_view_rows(w);
    long shown = rows_shown(s);
    page = shown;
    long top = std::min(tool_view_top(), std::max(0L, long(rows.size()) - shown));
    tool_view_set_top(top);
    // the window's own text colour reads as the terminal's
    uint32_t plain = GetSysColor(COLOR_WINDOWTEXT);
    for (long r = 0; r < shown; r++) {
        int row = int(r + 1);
        const layer_view_row* v = size_t(top + r) < rows.size() ? &rows[size_t(top + r)] : nullptr;
        uint8_t attr = v && v->selected ? TERM_REVERSE : v && v->heading ? TERM_BOLD : 0;
        int col = 0;
        for (size_t i = 0; v && i < v->text.size() && col < s->cols; i++) {
            term_cell cell{v->text[i], TERM_DEFAULT_COLOUR, TERM_DEFAULT_COLOUR, attr};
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
    long top = tool_view_top();
    switch (code) {
        case CODE_UC: tool_view_set_top(top - 1); break;
        case CODE_DC: tool_view_set_top(top + 1); break;
        case CODE_US: tool_view_set_top(top - page); break;
        case CODE_DS: tool_view_set_top(top + page); break;
        case CODE_UL: tool_view_set_top(0); break;
        case CODE_DL: tool_view_set_top(1L << 30); break;  // the painter clamps it
        case CODE_EP: if (with_session) tool_view_make_current(0); break;
        default: break;  // a view takes no typing
    }
    return true;
}
