// tlib_member_info records: a member lookup copied into the workspace, so a
// value can keep what a name resolved to; back into a lookup; and the access
// bits (readable, writable, callable, with arguments) of the members named.
#include "tlib_member_info.h"

#include <cstring>

#include "../platform/com/typelib.h"
#include "root.h"
#include "tlib_records.h"

namespace {

uint64_t raw_word(pocket* info, int k) {
    uint64_t v;
    memcpy(&v, tlib_raw(info) + 8 * k, 8);
    return v;
}
void raw_word_put(pocket* info, int k, uint64_t v) { memcpy(tlib_raw(info) + 8 * k, &v, 8); }

// A node without a table gets index 0 whatever index is passed in; a table gets one more count,
// which belongs to the node.
void node_fill(tlib_lookup* l, int k, word table, uint64_t index) {
    l->node[k].pocket = table ? as_word(add_ref(as_pocket(table))) : 0;
    l->node[k].cursor = table ? index : 0;
}

// Access bits.
constexpr uint32_t AM_GENERATED = 60, AM_OBJECT = 96, AM_OBJECT_ARGS = 124, AM_VARIANT = 32, AM_VARIANT_ARGS = 60,
                   AM_VALUE = 32, AM_VALUE_ARGS = 36, AM_PUT_ONE = 4, AM_PUT_MORE = 28;

}  // namespace

// Raw words 0 to 4 hold the indexes of the method to putref nodes; 5, 6 and 7 hold those of the
// constant, the enum and the events. These differ from the LK_ numbers (LK_ENUM is 7, LK_EVENTS is
// 8), so tlib_info_to_lookup must read the same places.
pocket* tlib_new_info(tlib_lookup* l) {
    pocket* info = tlib_member_info_new();
    for (int k = LK_METHODS; k <= LK_PUTREFS; k++) {
        tlib_ref(info, k) = l->node[k].pocket ? as_word(add_ref(lk_table(l, k))) : 0;
        raw_word_put(info, k, lk_index(l, k));
    }
    // the enum itself, else the enum of the constant
    int e = l->node[LK_ENUM].pocket ? LK_ENUM : LK_CONSTANT;
    tlib_ref(info, TI_ENUM) = l->node[e].pocket ? as_word(add_ref(lk_table(l, e))) : 0;
    tlib_ref(info, TI_EVENTS) = l->node[LK_EVENTS].pocket ? as_word(add_ref(lk_table(l, LK_EVENTS))) : 0;
    raw_word_put(info, 5, lk_index(l, LK_CONSTANT));
    raw_word_put(info, 6, lk_index(l, LK_ENUM));
    raw_word_put(info, 7, lk_index(l, LK_EVENTS));
    return info;
}

// The record has one enum reference for two nodes, so a lookup that held only a constant comes
// back with its enum node filled as well.
void tlib_info_to_lookup(pocket* info, tlib_lookup* l) {
    gc_frame_push(l);
    for (int k = LK_METHODS; k <= LK_PUTREFS; k++) node_fill(l, k, tlib_ref(info, k), raw_word(info, k));
    node_fill(l, LK_CONSTANT, tlib_ref(info, TI_ENUM), raw_word(info, 5));
    node_fill(l, LK_ENUM, tlib_ref(info, TI_ENUM), raw_word(info, 6));
    node_fill(l, LK_EVENTS, tlib_ref(info, TI_EVENTS), raw_word(info, 7));
}

uint32_t tlib_entry_access_mask(pocket* table, uint64_t entry, int kind) {
    if (!table || entry >= tlib_entries(table)) return 0;
    if (tlib_entry(table, entry).entry_flags & EF_GENERATED) return AM_GENERATED;
    pocket* params = tlib_entry_params(table, entry);
    uint64_t n = tlib_items(params);
    // A put or putref is judged by its parameters alone: no list gives 0, a list of fewer than two
    // items AM_PUT_ONE, a longer one AM_PUT_MORE.
    if (kind & (4 | 8)) return !params ? 0 : n < 2 ? AM_PUT_ONE : AM_PUT_MORE;
    pocket* result = tlib_entry_result(table, entry);
    int code = tlib_items(result) ? tlib_item_code(result, 0) : 0;
    bool args = n > 0;
    if (code == VT_DISPATCH || code == VT_UNKNOWN || code == TC_COCLASS) return args ? AM_OBJECT_ARGS : AM_OBJECT;
    if (code == VT_VARIANT) return args ? AM_VARIANT_ARGS : AM_VARIANT;
    return args ? AM_VALUE_ARGS : AM_VALUE;
}

uint32_t tlib_member_access_mask(pocket* info) {
    uint32_t bits = 0;
    // Kind 0 sends properties down the same path as methods and gets, by result type. A get of a
    // plain number without arguments (32) and a put with one parameter (4) together give 36.
    const int kinds[] = {1, 0, 2, 4, 8};   // the invoke kind of each table
    for (int k = LK_METHODS; k <= LK_PUTREFS; k++)
        if (tlib_ref(info, k)) bits |= tlib_entry_access_mask(tlib_at(info, k), raw_word(info, k), kinds[k]);
    return bits;
}
