// ⎕USING's value: a vector of texts, each a .NET namespace and, after a
// comma, the assembly that holds it. Assignment checks and normalises it.
#include "net_library.h"
#include "error.h"
#include "heap.h"
#include "root.h"
#include "sysvars.h"
#include "text.h"

namespace {

constexpr const char* SRC = "using";

word* items_of(pocket* p) { return static_cast<word*>(pocket_data(p)); }

void using_assign_check() {
    pocket* v;
    if (!is_pocket_word(Rarg.pocket)) {
        // cleared: no items, an empty text as prototype
        v = pocket_alloc(ET_NESTED, 1, 0);
        items_of(v)[0] = as_word(add_ref(shared_empty_char()));
    } else {
        pocket* a = as_pocket(Rarg.pocket);
        if (!pocket_is_array(a) || pocket_rank(a) != 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
        if (pocket_kind_of(a) == KIND_SIMPLE_ARRAY && is_simple_char_array(a)) {
            load_bridge_library(nullptr);
            temps_node h;
            temps_push(&h, pocket_alloc(ET_NESTED, 1, 1));
            items_of(as_pocket(h.pocket))[0] = as_word(add_ref(as_pocket(Rarg.pocket)));
            temps_pop(&h);
            v = as_pocket(h.pocket);
        } else if (pocket_kind_of(a) != KIND_NESTED_ARRAY) {
            signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        } else {
            uint64_t n = pocket_element_count(a);
            if (n) load_bridge_library(nullptr);
            a = as_pocket(Rarg.pocket);
            for (uint64_t i = 0; i < n; i++) {
                word it = items_of(a)[i];
                if (!is_pocket_word(it) || pocket_kind_of(as_pocket(it)) != KIND_SIMPLE_ARRAY ||
                    !is_simple_char_array(as_pocket(it)))
                    signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
                if (pocket_rank(as_pocket(it)) != 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
            }
            v = add_ref(a);
        }
    }
    temps_node hv;
    temps_push(&hv, v);
    // the names found through the old value, and its using handle, go
    net_using_forget();
    temps_pop(&hv);
    release_slot(&new_value_register);
    new_value_register = hv.pocket;
}

}  // namespace

void net_using_install() { using_assign_hook = using_assign_check; }
