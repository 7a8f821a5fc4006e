// The Grid scrolled a page at a time: a 1e5 × 10 numeric Grid in a window
// wide enough for all ten columns, paged down 1,000 times, each page painted
// into the window's surface (cell texts, lines and background).
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include "../gui/grid_record.h"
#include "../gui/gui_model.h"
#include "../platform/gdi/gdi.h"
#include "../platform/windows/controls.h"

namespace {

constexpr int ROWS = 100000, COLS = 10, PAGES = 1000;   // the comparison script pages the same

pocket* pair(double a, double b) {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, 2);
    static_cast<double*>(pocket_data(p))[0] = a;
    static_cast<double*>(pocket_data(p))[1] = b;
    return p;
}

int placed(int cls, int parent, double h, double w) {
    int n = gui_new_record(cls, parent, nullptr);
    gui_store(n, REC_PROPS + PX_COORD, gui_text_value(u"Pixel"));
    gui_set_given(n, PX_COORD, true);
    gui_store(n, REC_PROPS + PX_POSN, pair(0, 0));
    gui_set_given(n, PX_POSN, true);
    gui_store(n, REC_PROPS + PX_SIZE, pair(h, w));
    gui_set_given(n, PX_SIZE, true);
    gui_window_make(n);
    return n;
}

// The same numbers the comparison script makes: cell k is (7919k mod 100000)/100 - 500.
pocket* values() {
    pocket* v = pocket_alloc_matrix(ET_FLOAT64, ROWS, COLS);
    double* d = static_cast<double*>(pocket_data(v));
    for (int64_t k = 0; k < int64_t(ROWS) * COLS; k++) d[k] = double(7919 * k % 100000) / 100 - 500;
    return v;
}

void BM_GridPageScroll(benchmark::State& st) {
    bench_workspace();
    gui_table_check();
    grid_install();
    int form = placed(GC_FORM, 1, 640, 1200);
    int grid = placed(GRID_CLASS, form, 600, 1150);
    gui_other_store(grid, 6, values());
    grid_property_stored(grid, 6);
    HWND w = HWND(gui_window_handle(grid));
    RECT area = grid_cells_rect(grid, w);
    int64_t cols, rows;
    grid_visible_counts(grid, &area, &cols, &rows);
    for (auto _ : st) {
        grid_scroll(grid, 0, 0, false);
        for (int i = 0; i < PAGES; i++) grid_scroll_command(grid, w, true, SB_PAGEDOWN, 0);
    }
    st.counters["rows"] = double(rows);
    st.counters["cols"] = double(cols);
    st.counters["last_top"] = double(grid_state_get(grid, GS_TOP_ROW));
}
BENCHMARK(BM_GridPageScroll)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
