// ⎕SRC: the lines a scripted namespace, class or interface was fixed from.
#include "error.h"
#include "heap.h"
#include "nspath.h"
#include "oo.h"
#include "util.h"

namespace {
// Answers with the source lines kept in the class information of the namespace in the right
// argument: the whole list, shared, or a new vector of just one stretch of it when a positive
// count is recorded.
word* src_items(pocket* v) { return static_cast<word*>(pocket_data(v)); }
}  // namespace

void quad_src() {
    word v = Rarg.pocket;
    pocket* ns = is_pocket_word(v) ? space_of_ref(v) : nullptr;
    if (!ns || !is_namespace_pocket(ns) || (ns_flags(ns) & 1)) signal_error(ERR_DOMAIN, 0, 0, "quadsrc", __LINE__);
    word src = class_info_item(ns, CI_SOURCE);
    if (!is_pocket_word(src)) signal_error(ERR_NONCE, 0, 0, "quadsrc", __LINE__);
    pocket* s = as_pocket(src);
    pocket* lines = as_pocket(src_items(s)[0]);
    int64_t first = oo_first_int(src_items(s)[1], -1), count = oo_first_int(src_items(s)[2], -1);
    temps_node hs;
    temps_push(&hs, add_ref(s));
    pocket* r;
    if (count <= 0) {
        r = add_ref(lines);
    } else {
        r = pocket_alloc(ET_NESTED, 1, uint64_t(count));
        // The allocation may have moved both, so they are reached again through hs.
        s = as_pocket(hs.pocket);
        lines = as_pocket(src_items(s)[0]);
        for (int64_t i = 0; i < count; i++) {
            // first counts from 0: with first 3 and count 2 the result holds items 3 and 4 of
            // lines.
            word w = src_items(lines)[first + i];
            src_items(r)[i] = as_word(add_ref(as_pocket(w)));
        }
    }
    temps_pop(&hs);
    release_word(hs.pocket);
    release_register(Rarg);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}
