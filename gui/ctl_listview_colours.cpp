// ReportBCol painted: the list's custom draw asks the ListView for each
// cell's background, the colour at (row, column) of ReportBCol.
#include "listview_colours.h"

#include "gui_colours.h"
#include "gui_model.h"

namespace {

constexpr int ID_REPORTBCOL = 99;

bool is_matrix(word v) { return v && is_pocket_word(v) && pocket_rank(as_pocket(v)) == 2; }

// The colour at (row, column): a nested matrix of colours, or a simple
// numeric matrix of system colour numbers; false where it has none.
bool cell_colour(word v, uint64_t row, uint64_t col, COLORREF* out) {
    pocket* p = as_pocket(v);
    uint64_t rows = pocket_shape(p)[0], cols = pocket_shape(p)[1];
    if (row >= rows || col >= cols) return false;
    uint64_t at = row * cols + col;
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) return gui_colour_from_value(gui_items(v)[at], out);
    if (gui_is_text(v)) return false;
    double x = gui_num_at(v, at);
    if (x >= 0) return false;
    *out = GetSysColor(int(-x) - 1);
    return true;
}

}  // namespace

LRESULT list_view_custom_draw(int n, HWND list, NMLVCUSTOMDRAW* cd) {
    word v = gui_other_value(n, ID_REPORTBCOL);
    if (!is_matrix(v) || !pocket_element_count(as_pocket(v))) return -1;
    unsigned stage = cd->nmcd.dwDrawStage;
    if (stage == CDDS_PREPAINT || stage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYSUBITEMDRAW;
    if (stage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) return -1;
    // only a label that lies in the client area is coloured
    RECT client;
    GetClientRect(list, &client);
    const RECT& r = cd->nmcd.rc;
    if (r.left >= client.right || r.top >= client.bottom || r.right <= client.left || r.bottom <= client.top) return -1;
    COLORREF c;
    cd->clrTextBk = cell_colour(v, cd->nmcd.dwItemSpec, uint64_t(cd->iSubItem), &c) ? c : GetSysColor(COLOR_WINDOW);
    return CDRF_NOTIFYSUBITEMDRAW;
}
