// DataTables: (2010⌶) writes the rows of a matrix into a .NET DataTable and
// (2011⌶) reads one into a matrix, each in one bridge call with a
// four-item descriptor (columns, null mask, null values, extra).
#include "net_objects.h"
#include "net_calls.h"
#include "arrutil.h"
#include "error.h"
#include "match.h"
#include "names.h"
#include "root.h"
#include "structural.h"
#include "text.h"
#include "ibeam.h"

namespace {

constexpr const char* SRC = "datatable";
constexpr int NW_ARRAY_TO_TABLE = 90, NW_TABLE_TO_ARRAY = 91;
enum { D_COLUMNS, D_NULL_MASK, D_NULLS, D_EXTRA, D_ITEMS };

[[noreturn]] void fail(int error, int line) { signal_error(error, 0, 0, SRC, line); }

word* items_of(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }
bool nested(word v) { return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY; }
bool array(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }
unsigned rank_of(word v) { return pocket_rank(as_pocket(v)); }
uint64_t count_of(word v) { return pocket_element_count(as_pocket(v)); }

// The .NET object of a namespace or reference, or null.
void* table_of(word v) {
    int n = net_object_number_of(v);
    return n ? net_object_handles(n)->object : nullptr;
}

// The descriptor: four items, those that do not apply empty (0).
void descriptor_new(temps_node* d) {
    d->pocket = as_word(pocket_alloc(ET_NESTED, 1, D_ITEMS));
    for (int i = 0; i < D_ITEMS; i++) items_of(d->pocket)[i] = 0;
}

void put(temps_node* d, int i, word counted) {
    release_slot(&items_of(d->pocket)[i]);
    items_of(d->pocket)[i] = counted;
}

// The left argument: a simple numeric vector (columns items when given).
void columns_item(temps_node* d, uint64_t columns, bool check_length) {
    word l = Larg.pocket;
    if (!is_pocket_word(l)) return;
    pocket* a = as_pocket(l);
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY || is_simple_char_array(a)) fail(ERR_DOMAIN, __LINE__);
    if (pocket_rank(a) != 1) fail(ERR_RANK, __LINE__);
    if (check_length && pocket_element_count(a) != columns) fail(ERR_LENGTH, __LINE__);
    put(d, D_COLUMNS, Larg.pocket);   // the count moves in
    Larg.pocket = 0;
    Larg.accessor = 0;
}

// [columns] (2010⌶) (table data [nulls [extra]])
void array_to_table() {
    word r = Rarg.pocket;
    if (!nested(r)) fail(ERR_DOMAIN, __LINE__);
    if (rank_of(r) != 1) fail(ERR_RANK, __LINE__);
    uint64_t m = count_of(r);
    if (m < 1 || m > 4) fail(ERR_DOMAIN, __LINE__);
    load_bridge_library(nullptr);
    void* table = table_of(items_of(Rarg.pocket)[0]);
    if (!table) fail(ERR_DOMAIN, __LINE__);
    word data = m > 1 ? items_of(Rarg.pocket)[1] : 0;
    if (!array(data)) fail(ERR_DOMAIN, __LINE__);
    if (rank_of(data) != 2) fail(ERR_RANK, __LINE__);
    uint64_t rows = pocket_shape(as_pocket(data))[0], columns = pocket_shape(as_pocket(data))[1];
    temps_node d, hd;
    temps_push(&d, nullptr);
    descriptor_new(&d);
    // the data as a nested matrix of items each at their narrowest
    // read again: the descriptor's allocation may have moved the heap
    temps_push(&hd, add_ref(as_pocket(items_of(Rarg.pocket)[1])));
    array_to_pointer_type(&hd.pocket);
    for (uint64_t i = 0; i < rows * columns; i++)
        if (is_pocket_word(items_of(hd.pocket)[i])) squeeze_array(as_pocket(items_of(hd.pocket)[i]));
    word nulls = m > 2 ? items_of(Rarg.pocket)[2] : 0;
    if (m > 2 && !(array(nulls) && !count_of(nulls))) {
        if (!array(nulls)) fail(ERR_DOMAIN, __LINE__);
        if (rank_of(nulls) != 1) fail(ERR_RANK, __LINE__);
        if (count_of(nulls) != columns) fail(ERR_LENGTH, __LINE__);
        temps_node hn, mask;
        temps_push(&hn, add_ref(as_pocket(nulls)));
        array_to_pointer_type(&hn.pocket);
        temps_push(&mask, pocket_alloc_matrix(ET_BOOLEAN, rows, columns));
        uint8_t* bits = static_cast<uint8_t*>(pocket_data(as_pocket(mask.pocket)));
        for (uint64_t k = 0; k < (rows * columns + 63) / 64 * 8; k++) bits[k] = 0;
        for (uint64_t i = 0; i < rows; i++)
            for (uint64_t j = 0; j < columns; j++) {
                word a = items_of(hd.pocket)[i * columns + j], b = items_of(hn.pocket)[j];
                bool same = is_pocket_word(a) && is_pocket_word(b) ? arrays_match(as_pocket(a), as_pocket(b)) != 0
                                                                   : a == b;
                if (same) {
                    uint64_t k = i * columns + j;
                    static_cast<uint8_t*>(pocket_data(as_pocket(mask.pocket)))[k / 8] |= uint8_t(0x80 >> (k % 8));
                }
            }
        temps_pop(&mask);
        put(&d, D_NULL_MASK, mask.pocket);
        temps_pop(&hn);
        put(&d, D_NULLS, hn.pocket);
    }
    if (m > 3) put(&d, D_EXTRA, as_word(add_ref(as_pocket(items_of(Rarg.pocket)[3]))));
    columns_item(&d, columns, true);
    int32_t status = int32_t(net_call<uintptr_t>(net_domain_for(table), NW_ARRAY_TO_TABLE, table, &hd.pocket, &d));
    temps_pop(&hd);
    release_slot(&hd.pocket);
    temps_pop(&d);
    release_slot(&d.pocket);
    net_status(status, __LINE__);
    release_register(Rslt);
}

// [columns] (2011⌶) table, or (table nulls)
void table_to_array() {
    word r = Rarg.pocket;
    word space = 0, nulls = 0;
    if (is_pocket_word(r) && is_space_value(r)) {
        space = r;
    } else {
        if (!nested(r)) fail(ERR_DOMAIN, __LINE__);
        if (rank_of(r) != 1) fail(ERR_RANK, __LINE__);
        if (count_of(r) < 1 || count_of(r) > 2) fail(ERR_DOMAIN, __LINE__);
        space = items_of(r)[0];
        if (!is_pocket_word(space) || !is_space_value(space)) fail(ERR_DOMAIN, __LINE__);
        if (count_of(r) > 1) nulls = items_of(r)[1];
    }
    load_bridge_library(nullptr);
    void* table = table_of(space);
    if (!table) fail(ERR_DOMAIN, __LINE__);
    temps_node d, result;
    temps_push(&d, nullptr);
    descriptor_new(&d);
    if (is_pocket_word(nulls)) {
        temps_node hn;
        temps_push(&hn, add_ref(as_pocket(items_of(Rarg.pocket)[1])));
        if (pocket_is_array(as_pocket(hn.pocket))) array_to_pointer_type(&hn.pocket);
        temps_pop(&hn);
        put(&d, D_NULLS, hn.pocket);
    }
    columns_item(&d, 0, false);
    temps_push(&result, nullptr);
    int32_t status =
        int32_t(net_call<uintptr_t>(net_domain_for(table), NW_TABLE_TO_ARRAY, table, &result.pocket, &d));
    temps_pop(&result);
    temps_pop(&d);
    release_slot(&d.pocket);
    if (status) {
        release_slot(&result.pocket);
        net_status(status, __LINE__);
    }
    release_register(Rarg);
    if (is_pocket_word(result.pocket)) nested_content_kind(&result.pocket);
    release_register(Rslt);
    Rslt.pocket = result.pocket;
}

}  // namespace

void net_datatable_install() {
    ibeam_install(2010, array_to_table);
    ibeam_install(2011, table_to_array);
}
