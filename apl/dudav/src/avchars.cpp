// Values for files that keep no Unicode: a copy whose character arrays hold
// ⎕AV positions (8-bit), the form such a file stores and every reader widens
// back through ⎕AVU.
#include "avchars.h"
#include <cstring>
#include "elemread.h"
#include "error.h"
#include "heap.h"
#include "quadavu.h"
#include "root.h"

namespace {

bool wide_char_type(unsigned t) { return t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }

// v's copy, counted (v itself, counted again, when nothing in it changes).
word copy_of(word v, const avu_table_record* r) {
    if (!is_pocket_word(v)) return v;
    pocket* p = as_pocket(v);
    unsigned kind = pocket_kind_of(p);
    if (kind == KIND_SIMPLE_ARRAY && wide_char_type(pocket_type(p))) {
        temps_node hold;
        temps_push(&hold, add_ref(p));
        uint64_t shape[16];
        unsigned rank = pocket_rank(p);
        memcpy(shape, p->w, rank * 8);
        // the copy is held too: a character ⎕AVU lacks ends the copy with an error
        temps_node copy;
        temps_push(&copy, pocket_alloc_shaped(ET_CHAR8, rank, shape));
        p = as_pocket(hold.pocket);
        uint64_t n = pocket_element_count(p);
        uint8_t* out = static_cast<uint8_t*>(pocket_data(as_pocket(copy.pocket)));
        for (uint64_t i = 0; i < n; i++) out[i] = uint8_t(avu_lookup_code(r, pocket_char(p, i)));
        temps_pop(&copy);
        temps_pop(&hold);
        release_slot(&hold.pocket);
        return copy.pocket;
    }
    if (kind != KIND_NESTED_ARRAY) return as_word(add_ref(p));
    temps_node hold, copy;
    temps_push(&hold, add_ref(p));
    uint64_t shape[16];
    unsigned rank = pocket_rank(p);
    memcpy(shape, p->w, rank * 8);
    uint64_t n = pocket_element_count(p);
    temps_push(&copy, pocket_alloc_shaped(ET_NESTED, rank, shape));
    uint64_t items = n ? n : 1;  // an empty array's prototype
    for (uint64_t i = 0; i < items; i++) {
        word item = static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[i];
        word c = copy_of(item, r);
        static_cast<word*>(pocket_data(as_pocket(copy.pocket)))[i] = c;
    }
    temps_pop(&copy);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return copy.pocket;
}

}  // namespace

void value_to_av_chars(word* slot) {
    avu_table_record* r = avu_stack_push();
    word c = copy_of(*slot, r);
    avu_stack_pop();
    release_slot(slot);
    *slot = c;
}
