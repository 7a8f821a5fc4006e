// Compiled forms of another bytecode version in a loaded image: dropped, so
// their functions run interpreted until compiled again.
#include "bc_stale.h"
#include "bcdfn.h"
#include "bytecode.h"
#include "dfn.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"

namespace {

bool stale_form(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* b = as_pocket(v);
    return pocket_kind_of(b) == KIND_SIMPLE_ARRAY && pocket_type(b) == ET_INT32 && pocket_element_count(b) >= 1 &&
           static_cast<int32_t*>(pocket_data(b))[0] != BC_VERSION;
}

bool holds_stale_form(pocket* p) {
    if (is_function_record(p)) return stale_form(pword(p, FR_BYTECODE));
    if (!is_dfn_pocket(as_word(p))) return false;
    // a compiled dfn keeps its form beside the integer road's program
    word v = pword(p, DW_SCALAR_PROGRAM);
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY ||
        pocket_type(as_pocket(v)) != ET_NESTED || pocket_element_count(as_pocket(v)) != 2)
        return false;
    return stale_form(static_cast<word*>(pocket_data(as_pocket(v)))[0]);
}

}  // namespace

bool bc_discard_stale_forms() {
    // gathered first: a walk of the heap must not let go of blocks
    temps_node hold;
    uint64_t n = heap_gather_pockets(holds_stale_form, &hold);
    if (!n) return false;
    for (uint64_t i = 0; i < n; i++) {
        word p = static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[i];
        if (is_pocket_word(p)) bc_discard(as_pocket(p));
    }
    temps_pop(&hold);
    release_word(hold.pocket);
    return true;
}
