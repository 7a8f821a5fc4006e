// Two I-beam services beside the assignment routines: the table that shows
// every int8 value in five characters, and the names of the system functions.
#include <cstring>
#include "heap.h"
#include "ibeam.h"
#include "random.h"
#include "root.h"
#include "sysnames.h"

namespace {
// Value v sits in row v + 128, right-aligned in five characters, so the rows run from -128 to 127.
struct display_rows {
    uint8_t rows[256][5];
};
constexpr display_rows make_rows() {
    display_rows t{};
    for (int r = 0; r < 256; r++) {
        // Digits fill from the right: for r = 0, v is -128 and a is 128, an int so it fits, giving
        // a blank, the high minus and 128.
        int v = r - 128, a = v < 0 ? -v : v, k = 5;
        for (int i = 0; i < 5; i++) t.rows[r][i] = ' ';
        // The do loop runs once even for a = 0, so zero still shows a digit.
        do t.rows[r][--k] = uint8_t('0' + a % 10); while ((a /= 10) != 0);
        if (v < 0) t.rows[r][--k] = 0xAF;  // high minus
    }
    return t;
}
constexpr display_rows table = make_rows();
}  // namespace

// 1 asks for the non-negative half only.
void char_table_matrix() {
    uint64_t n = Rarg.pocket == as_word(shared_one()) ? 128 : 256;
    pocket* p = pocket_alloc_matrix(ET_WCHAR8, n, 5);
    // With n = 128 the copy starts at row 128, value 0; with 256 it starts at row 0.
    memcpy(pocket_data(p), table.rows[256 - n], n * 5);
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

// Both passes of quad_name_list use this test, so the count matches the items stored.
static bool listed(const system_name_row& r) { return r.cls == SYSNAME_FUNCTION && r.value >= 0x100; }

void quad_name_list() {
    uint64_t count = 0;
    for (const system_name_row& r : system_name_table) count += listed(r);
    temps_node list;
    // Held on the temps list because the loop allocates again.
    temps_push(&list, pocket_alloc(ET_NESTED, 1, count));
    uint64_t k = 0;
    for (const system_name_row& r : system_name_table) {
        if (!listed(r)) continue;
        uint64_t len = 0;
        while (r.name[len]) len++;
        pocket* s = pocket_alloc(ET_WCHAR16, 1, len + 1);
        char16_t* d = static_cast<char16_t*>(pocket_data(s));
        d[0] = u'\u2395';
        memcpy(d + 1, r.name, len * sizeof(char16_t));
        // The list's address is read afresh through the node, after the allocation above.
        static_cast<word*>(pocket_data(as_pocket(list.pocket)))[k++] = as_word(s);
    }
    temps_pop(&list);
    release_register(Rslt);
    Rslt.pocket = list.pocket;
}

void display_tables_install() { ibeam_install(25600, char_table_matrix); }
