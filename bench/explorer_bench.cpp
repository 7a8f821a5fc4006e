// The Explorer's object list of a namespace of 10,000 variables: filled from
// an empty list, every item's type, description and size cells computed,
// then sorted by size.
#include <benchmark/benchmark.h>
#include <cstring>
#include "bench_support.h"
#include "names.h"
#include "nspath.h"
#include "../session/explorer_list.h"
#include "../session/explorer_workspace.h"
#include "../platform/windows/controls.h"

namespace {

// Builds the namespace under the root once, then times rounds that each empty the list, refill it,
// request the cell texts by message and sort. value_of supplies the variables, make_space names
// and stores them, and BM_ExplorerListFill owns the windows and the timed loop. The workspace must
// be set up before make_space allocates its first pocket. The sort settings live in the shared
// object_list_state, so they are put back before each fill.
constexpr int NAMES = 10000;   // the comparison script makes as many globals

LRESULT plain(HWND w, unsigned msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, msg, wp, lp); }

// Variable i: an integer vector, a character vector or a float matrix, as
// the comparison script's list, string and list of lists.
pocket* value_of(int i) {
    // The remainder by 3 picks the type and a second remainder the size, so sizes vary but repeat
    // on every run. Item 52 has 52 % 3 = 1 and becomes 52 % 40 = 12 characters; item 0 is an empty
    // integer vector.
    switch (i % 3) {
        case 0: {
            pocket* p = pocket_alloc(ET_INT32, 1, uint64_t(i % 50));
            p->w[0] = uint64_t(i % 50);
            for (int k = 0; k < i % 50; k++) static_cast<int32_t*>(pocket_data(p))[k] = k;
            return p;
        }
        case 1: {
            pocket* p = pocket_alloc(ET_CHAR8, 1, uint64_t(i % 40));
            p->w[0] = uint64_t(i % 40);
            memset(pocket_data(p), 'a', size_t(i % 40));
            return p;
        }
        default: {
            // Two rows of 1 to 7 columns, so the loop fills 2 * (i % 7 + 1) elements: item 2 is 2
            // by 3 and takes six.
            pocket* p = pocket_alloc_matrix(ET_FLOAT64, 2, uint64_t(i % 7 + 1));
            for (int k = 0; k < 2 * (i % 7 + 1); k++) static_cast<double*>(pocket_data(p))[k] = k * 0.5;
            return p;
        }
    }
}

void make_space() {
    pocket* root = root_namespace();
    set_current_space(as_word(root));
    pocket* node = symbol_lookup(u"benchns", 7, ET_WCHAR16, new_symbol_node, 0);
    // The benchmark library may call the function more than once, and a namespace made earlier is
    // kept. The current space is already the root here, as it is after a full build.
    if (sn_class(node) == NC_NAMESPACE) return;
    pocket* ns = new_namespace(node);
    word w = as_word(ns);
    release_slot(&w);
    set_current_space(sn_value(node));
    char16_t name[16];
    for (int i = 0; i < NAMES; i++) {
        int n = 0;
        name[n++] = u'v';
        // Leading zeros are skipped until a digit has been written (n > 1), and d == 1 forces a
        // last digit so that 0 gives v0. For 305 the first two places are skipped and the name is
        // v305.
        for (int d = 10000; d; d /= 10)
            if (i >= d || d == 1 || n > 1) name[n++] = char16_t(u'0' + (i / d) % 10);
        // Looking up a new name can allocate and so compact the heap. The value waits in a temps
        // node and is read back from hold.pocket afterwards, since its address may have changed.
        // The variable takes over the reference, so the node is popped without a release.
        temps_node hold;
        temps_push(&hold, value_of(i));
        pocket* v = symbol_lookup(name, uint64_t(n), ET_WCHAR16, new_symbol_node, 0);
        sn_value(v) = hold.pocket;
        sn_set_class(v, NC_VARIABLE);
        temps_pop(&hold);
    }
    set_current_space(as_word(root));
}

void BM_ExplorerListFill(benchmark::State& st) {
    bench_workspace();
    make_space();
    WNDCLASSW wc{};
    wc.lpfnWndProc = plain;
    wc.lpszClassName = u"ExplorerBenchForm";
    RegisterClassW(&wc);
    HWND form = CreateWindowExW(0, u"ExplorerBenchForm", u"", WS_OVERLAPPED, 0, 0, 800, 600, 0, 0, 0, nullptr);
    HWND container = CreateWindowExW(0, u"ExplorerBenchForm", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, form, 0, 0,
                                     nullptr);
    explorer_context c{};
    c.container = container;
    c.mode = 3;
    HWND list = object_list_create(&c);
    char16_t text[300];
    for (auto _ : st) {
        SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
        // The previous round ended with a sort by size; resetting the shared state gives each fill
        // the same starting order.
        object_list_state.sort_command = SORT_NAME;
        object_list_state.descending = 0;
        int64_t used = object_list_fill(list, u"#.benchns", MASK_ALL, 3);
        int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; i++)
            for (int column = 2; column <= 4; column++) {
                LVITEMW v{};
                v.iSubItem = column;
                v.pszText = text;
                v.cchTextMax = 300;
                SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), LPARAM(&v));
            }
        object_list_apply_sort(list, SORT_SIZE, false);
        benchmark::DoNotOptimize(used);
    }
    // Counts the rows left by the last round, so it must come before the form is destroyed.
    st.counters["items"] = double(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    DestroyWindow(form);
}
BENCHMARK(BM_ExplorerListFill)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
