// Scrolling a Grid while the mouse drags a selection past its edges: on each
// move and on a 100 ms timer while the Grid holds the mouse.
#include "grid_select.h"
#include "gui_model.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

namespace {

constexpr uintptr_t AUTO_SCROLL_TIMER = 1;
constexpr unsigned AUTO_SCROLL_MS = 100;   // tuned: one line per tick while the mouse stays out

// The Grid whose drag-select the timer serves (one drag at a time).
int ticking = 0;

}  // namespace

int grid_auto_scroll(int n, POINT* p, int64_t* col, int64_t* row, int axes) {
    int result = 3;
    HWND w = HWND(gui_window_handle(n));
    *col = *row = -1;
    if (!w) return 0;
    if (grid_cell_select(n) == 0) grid_selection_of(n);   // "None" collapses the range to one cell
    RECT client, cells = grid_cells_rect(n, w);
    GetClientRect(w, &client);
    if (axes & 1) {
        if (p->x < cells.left) {
            SendMessageW(w, WM_HSCROLL, SB_LINELEFT, 0);
            p->x = cells.left;
        } else if (p->x >= client.right) {
            SendMessageW(w, WM_HSCROLL, SB_LINERIGHT, 0);
            p->x = client.right - 1;
        }
    }
    if (axes & 2) {
        if (p->y < cells.top) {
            SendMessageW(w, WM_VSCROLL, SB_LINEUP, 0);
            p->y = cells.top;
        } else if (p->y >= client.bottom) {
            SendMessageW(w, WM_VSCROLL, SB_LINEDOWN, 0);
            p->y = client.bottom - 1;
        }
    }
    if (!grid_cell_at(n, w, p->x, p->y, col, row)) {
        // past the last line the last one is where the range ends
        int64_t rows, cols;
        grid_shape(n, &rows, &cols);
        if (*col >= cols) *col = cols - 1;
        if (*row >= rows) *row = rows - 1;
    }
    if (*col < 0) result &= ~1;
    if (*row < 0) result &= ~2;
    return result;
}

void grid_auto_scroll_start(int n, HWND w) {
    if (ticking == n) return;
    ticking = n;
    SetTimer(w, AUTO_SCROLL_TIMER, AUTO_SCROLL_MS, nullptr);
}

void grid_auto_scroll_stop(HWND w) {
    if (!ticking) return;
    KillTimer(w, AUTO_SCROLL_TIMER);
    ticking = 0;
}

bool grid_auto_scroll_tick(int n, HWND w, uintptr_t id) {
    if (id != AUTO_SCROLL_TIMER || ticking != n) return false;
    if (GetCapture() != w) {
        grid_auto_scroll_stop(w);
        return true;
    }
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(w, &p);
    int64_t col, row;
    int directions = grid_auto_scroll(n, &p, &col, &row, 7);
    if (directions) grid_extend_selection(n, col, row, directions);
    return true;
}
