// I-beam 1400: a reference to every namespace of the workspace, found by a
// walk of the heap.
#include "heap.h"
#include "names.h"
#include "root.h"

namespace {
// The null object is a namespace record of its own, but no namespace.
bool is_listed_space(pocket* p) {
    return pocket_kind_of(p) == KIND_INTERP_RECORD && is_namespace_pocket(p) &&
           pocket_block_words(p) > uint64_t(NS_TREE) && !(ns_flags(p) & NSF_NULL);
}
}  // namespace

void namespace_list_ibeam() {
    temps_node hold;
    hold.pocket = 0;
    if (!heap_gather_pockets(is_listed_space, &hold)) temps_push(&hold, pocket_alloc(ET_NESTED, 1, 0));
    release_register(Rslt);
    Rslt.pocket = hold.pocket;
    temps_pop(&hold);
}
