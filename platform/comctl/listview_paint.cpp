// The list view's paint: report rows cell by cell through the custom-draw
// stages (the whole paint, each item, each sub-item), other views a label a row.
#include <string>

#include "custom_draw.h"
#include "view_controls.h"

namespace {

constexpr int CELL_TEXT_MAX = 260;   // characters of a cell drawn

// One NMLVCUSTOMDRAW serves the whole paint. Each call refills the stage, item, rectangle and
// sub-item but leaves the colours alone, so what the parent writes into clrText and clrTextBk
// reaches the caller.
LRESULT stage(HWND w, NMLVCUSTOMDRAW* cd, unsigned what, int item, int sub, const RECT& r) {
    cd->nmcd.dwDrawStage = what;
    cd->nmcd.dwItemSpec = uintptr_t(item < 0 ? 0 : item);
    cd->nmcd.rc = r;
    cd->iSubItem = sub;
    LRESULT answer = comctl_notify(w, unsigned(NM_CUSTOMDRAW), &cd->nmcd.hdr);
    return answer < 0 ? CDRF_DODEFAULT : answer;   // a parent that takes no part draws the default
}

// CLR_DEFAULT is turned into a system colour only here. The background is filled even when the
// cell has no text.
void draw_cell(HDC dc, HWND w, int item, int sub, const RECT& r, COLORREF text, COLORREF back) {
    COLORREF bk = back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : back;
    HBRUSH b = CreateSolidBrush(bk);
    FillRect(dc, &r, b);
    DeleteObject(b);
    char16_t t[CELL_TEXT_MAX] = {};
    LVITEMW it{};
    it.iSubItem = sub;
    it.pszText = t;
    it.cchTextMax = CELL_TEXT_MAX;
    int n = int(SendMessageW(w, LVM_GETITEMTEXTW, WPARAM(item), LPARAM(&it)));
    SetBkColor(dc, bk);
    SetTextColor(dc, text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : text);
    if (n > 0) TextOutW(dc, r.left + 2, r.top + 1, t, n);
}

}  // namespace

void list_view_paint(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    bool report = SendMessageW(w, LVM_GETVIEW, 0, 0) == LV_VIEW_DETAILS;
    HWND header = HWND(SendMessageW(w, LVM_GETHEADER, 0, 0));
    int columns = report && header ? int(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
    if (columns < 1) columns = 1;
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.clrText = cd.clrTextBk = CLR_DEFAULT;
    LRESULT whole = stage(w, &cd, CDDS_PREPAINT, -1, 0, client);
    int count = int(SendMessageW(w, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; i++) {
        RECT row{};
        if (!SendMessageW(w, LVM_GETITEMRECT, WPARAM(i), LPARAM(&row))) continue;
        // RECT bottoms are exclusive, so a row that only touches an edge of the client area is
        // skipped.
        if (row.top >= client.bottom || row.bottom <= client.top) continue;
        // Without this reset, colours the parent chose for one row would carry over into the next.
        cd.clrText = cd.clrTextBk = CLR_DEFAULT;
        LRESULT per_item = (whole & CDRF_NOTIFYITEMDRAW) ? stage(w, &cd, CDDS_ITEMPREPAINT, i, 0, row) : 0;
        if (per_item & CDRF_SKIPDEFAULT) continue;
        // Each cell starts again from the row's colours, so a colour set for sub-item 1 does not
        // spread to sub-item 2.
        COLORREF item_text = cd.clrText, item_back = cd.clrTextBk;
        int x = row.left;
        for (int c = 0; c < columns; c++) {
            int width = report ? int(SendMessageW(w, LVM_GETCOLUMNWIDTH, WPARAM(c), 0)) : row.right - row.left;
            RECT cell{x, row.top, x + width, row.bottom};
            // The step comes before the parent can skip the cell, so a skipped cell keeps its
            // space: with widths 100 and 50 and a row starting at 0, the second cell spans 100 to
            // 150 either way.
            x += width;
            cd.clrText = item_text, cd.clrTextBk = item_back;
            if (report && (per_item & CDRF_NOTIFYSUBITEMDRAW)) {
                if (stage(w, &cd, CDDS_ITEMPREPAINT | CDDS_SUBITEM, i, c, cell) & CDRF_SKIPDEFAULT) continue;
            }
            draw_cell(dc, w, i, c, cell, cd.clrText, cd.clrTextBk);
        }
    }
    EndPaint(w, &ps);
}
