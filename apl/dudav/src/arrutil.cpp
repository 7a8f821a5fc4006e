// Array utilities: common element types, nested and simple conversions, item
// fetches, pocket comparisons, token unwrapping, the command-shell pipe and
// I-beams 127 and 4070.
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include "arrutil.h"
#include "accessor.h"
#include "error.h"
#include "heap.h"
#include "ibeam.h"
#include "names.h"
#include "text.h"
#include "startup.h"
#include "../../../platform/settings/ini_store.h"

namespace {

// Converts arrays between simple and nested form and hands out their items as pockets of their
// own. Sets of element types are kept as one bit per type, which element_type_of_flags reduces to
// a single common type for nested_simplify. The conversions work on a slot and replace its pocket
// once the new array is complete. Since an allocation may move pockets, unfinished results wait in
// temporaries nodes and data addresses are worked out again after each new pocket. The I-beam
// functions at the end use the registers instead, reading Rarg or leaving their answer in Rslt.
constexpr uint32_t bit(unsigned t) { return uint32_t(1) << t; }
constexpr uint32_t NUMERIC_BITS = bit(ET_BOOLEAN) | bit(ET_INT8) | bit(ET_INT16) | bit(ET_INT32) |
                                  bit(ET_FLOAT64) | bit(ET_CMPX) | bit(ET_DECF_DPD);
constexpr uint32_t CHAR_BITS = bit(ET_CHAR8) | bit(ET_WCHAR8) | bit(ET_WCHAR16) | bit(ET_WCHAR32);
// Types that share a common type with nothing else.
constexpr uint32_t LONE_BITS = bit(ET_INT64) | bit(ET_RATS) | bit(ET_REFERENCE) | bit(ET_QUAD_OR);

bool is_simple_scalar(word w) {
    if (!is_pocket_word(w)) return false;
    pocket* p = as_pocket(w);
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_rank(p) == 0;
}

// t must be below 32, the width of the mask.
bool is_char_type(unsigned t) { return (CHAR_BITS >> t) & 1; }

// A namespace reference, or a namespace that is its own value (flags bit 0 clear).
bool is_space_item(pocket* p) {
    return is_namespace_ref(p) || (is_namespace_pocket(p) && !(ns_flags(p) & 1));
}

// Element i of a simple array as a new scalar of its type. The element is
// copied out before the allocation, which may move the array.
pocket* element_scalar(pocket* a, uint64_t i) {
    unsigned t = pocket_type(a);
    if (t == ET_BOOLEAN) {
        const uint8_t* d = static_cast<const uint8_t*>(pocket_data(a));
        // Elements run from the top bit down: element 10 is in byte 1, shifted right by 5.
        int b = (d[i >> 3] >> (7 - (i & 7))) & 1;
        pocket* s = pocket_alloc(ET_BOOLEAN, 0, 1);
        // A Boolean scalar holds its element in the top bit of the first byte, hence 0x80 and not
        // 1.
        s->w[0] = b ? 0x80 : 0;
        return s;
    }
    uint8_t value[16];
    unsigned bytes = element_type_table[t].bytes;
    memcpy(value, static_cast<const uint8_t*>(pocket_data(a)) + i * bytes, bytes);
    pocket* s = pocket_alloc(t, 0, 1);
    memcpy(pocket_data(s), value, bytes);
    return s;
}

// The prototype item of an empty simple array: a blank or a zero.
pocket* prototype_scalar(unsigned t) {
    // Non-character types share the scalar 0, with a reference added for the caller; a blank is
    // allocated anew.
    if (!is_char_type(t)) return add_ref(shared_zero());
    pocket* s = pocket_alloc(t, 0, 1);
    s->w[0] = ' ';
    return s;
}

}  // namespace

unsigned element_type_of_flags(uint32_t bits) {
    if (bits & bit(ET_NESTED)) return ET_NESTED;
    // Mixing 64-bit integers, rationals or references with any other type
    // would lose values in a common simple type: only nested holds them all.
    if ((bits & LONE_BITS) && (bits & (bits - 1))) return ET_NESTED;
    if (bits & NUMERIC_BITS) {
        // Characters and numbers have no common simple type, so the pair must stay nested.
        if (bits & CHAR_BITS) return ET_NESTED;
        // Tested before the highest bit, so complex wins over any other numeric type present.
        if (bits & bit(ET_CMPX)) return ET_CMPX;
        // The numbering of the types decides: ET_INT8 together with ET_FLOAT64 gives whichever has
        // the higher number. An empty set gives 0 below.
        return unsigned(highest_bit(bits & NUMERIC_BITS));
    }
    return bits ? unsigned(highest_bit(bits)) : 0;
}

void nested_simplify(word* slot) {
    if (!is_pocket_word(*slot)) return;
    pocket* p = as_pocket(*slot);
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY) return;
    unsigned rank = pocket_rank(p);
    word* items = static_cast<word*>(pocket_data(p));
    if (rank == 0) {
        word item = items[0];
        if (!is_pocket_word(item)) return;
        if (!is_simple_scalar(item) && !is_space_item(as_pocket(item))) return;
        // The item gets its own reference before the enclosing scalar is released; otherwise the
        // release could free the item along with its container.
        add_ref(as_pocket(item));
        release_slot(slot);
        *slot = item;
        return;
    }
    uint64_t n = pocket_element_count(p);
    if (n == 0) return;  // its prototype says what it is: left as it is
    uint32_t bits = 0;
    bool all_squeezed = true;
    for (uint64_t i = 0; i < n; i++) {
        word w = items[i];
        // One item that is not a simple scalar is enough to leave the whole array as it was;
        // nothing has been changed yet.
        if (!is_simple_scalar(w)) return;
        // The shared 0 and 1 count as Boolean whatever type they are stored in, and they do not
        // spoil all_squeezed.
        if (w == g_root[RW_ZERO] || w == g_root[RW_ONE]) {
            bits |= bit(ET_BOOLEAN);
            continue;
        }
        pocket* s = as_pocket(w);
        bits |= bit(pocket_type(s));
        if (!(s->flags & FLAG_SQUEEZED)) all_squeezed = false;
    }
    // char8 items are ⎕AV positions: they do not widen without a translation.
    if ((bits & bit(ET_CHAR8)) && (bits & ~bit(ET_CHAR8))) return;
    unsigned t = element_type_of_flags(bits);
    // A single 0 or 1 is stored as ET_INT8 instead of as a one-bit array.
    if (t == ET_BOOLEAN && n == 1) t = ET_INT8;
    if (t == ET_NESTED || t >= ACC_TYPES || t == ET_RATS) return;

    uint64_t shape[16];
    // The shape is copied because p may be out of date once the result is allocated. The buffer
    // holds 16 axes.
    for (unsigned k = 0; k < rank; k++) shape[k] = p->w[k];
    temps_node result, item;
    temps_push(&result, pocket_alloc_shaped(t, rank, shape));
    unsigned bytes = element_type_table[t].bytes;
    for (uint64_t i = 0; i < n; i++) {
        // The item is found through the slot again on every turn, since the conversions may move
        // pockets; the earlier items pointer is not used here.
        word w = static_cast<word*>(pocket_data(as_pocket(*slot)))[i];
        temps_push(&item, add_ref(as_pocket(w)));
        accessor a;
        acc_init_target(&a, &item.pocket, t);
        uint8_t* d = static_cast<uint8_t*>(pocket_data(as_pocket(result.pocket)));
        if (t == ET_BOOLEAN) {
            uint8_t m = uint8_t(0x80 >> (i & 7));
            // The bit is set or cleared explicitly, so the outcome does not depend on what the new
            // block contained.
            d[i >> 3] = uint8_t(a.value.u8 ? d[i >> 3] | m : d[i >> 3] & ~m);
        } else {
            memcpy(d + i * bytes, a.value.bytes, bytes);
        }
        temps_pop(&item);
        release_slot(&item.pocket);
    }
    temps_pop(&result);
    pocket* r = as_pocket(result.pocket);
    // An ET_INT8 result is not marked, as it may hold a lone 0 or 1 that was put in that type
    // above and is not in its narrowest form.
    if (all_squeezed && t != ET_INT8) r->flags |= FLAG_SQUEEZED;
    release_slot(slot);
    *slot = as_word(r);
}

void array_to_pointer_type(word* slot) {
    if (!is_pocket_word(*slot)) return;
    pocket* p = as_pocket(*slot);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return;
    // slot must head at least three words, as with a register; a bare one-word slot would have
    // memory after it overwritten.
    slot[2] = 0;
    unsigned rank = pocket_rank(p);
    uint64_t shape[16];
    for (unsigned k = 0; k < rank; k++) shape[k] = p->w[k];
    uint64_t n = pocket_element_count(p);
    temps_node result;
    temps_push(&result, pocket_alloc_shaped(ET_NESTED, rank, shape));
    // An empty nested array still has an item position, and the prototype stored there records
    // whether it was characters or numbers.
    if (n == 0) {
        pocket* proto = prototype_scalar(pocket_type(as_pocket(*slot)));
        static_cast<word*>(pocket_data(as_pocket(result.pocket)))[0] = as_word(proto);
    }
    for (uint64_t i = 0; i < n; i++) {
        // The scalar is made first and the result's data address taken afterwards, because making
        // it may move the result.
        pocket* s = element_scalar(as_pocket(*slot), i);
        static_cast<word*>(pocket_data(as_pocket(result.pocket)))[i] = as_word(s);
    }
    temps_pop(&result);
    release_slot(slot);
    slot[0] = result.pocket;
}

void array_item_at(word* out, pocket* array, uint64_t i) {
    // With no array, out is left untouched, so the caller must have given it a value.
    if (!array) return;
    if (!pocket_is_array(array)) {
        *out = as_word(add_ref(array));
        return;
    }
    uint64_t n = pocket_element_count(array);
    // A single element stands for every index. With more elements, i must be below the count, as
    // it is not checked.
    if (n == 1) i = 0;
    if (pocket_kind_of(array) == KIND_NESTED_ARRAY) {
        // In an empty nested array position 0 holds the prototype, which is what the caller
        // receives.
        word w = static_cast<word*>(pocket_data(array))[n ? i : 0];
        // out owns what it receives, so a pocket that stays in the array needs a second reference.
        if (is_pocket_word(w)) add_ref(as_pocket(w));
        *out = w;
        return;
    }
    *out = as_word(n ? element_scalar(array, i) : prototype_scalar(pocket_type(array)));
}

uint64_t array_to_int_buffer(pocket* array, int32_t* buffer, uint64_t n) {
    uint64_t m = min_u64(pocket_element_count(array), n);
    temps_node hold;
    // The extra reference keeps the array alive during the conversion, and the node gives the
    // accessor a slot to work from.
    temps_push(&hold, add_ref(array));
    accessor a;
    acc_init_target(&a, &hold.pocket, ET_INT32);
    for (uint64_t i = 0; i < m; i++) {
        a.routine(&a);
        buffer[i] = a.value.i32;
    }
    // Ends the list with a zero, so buffer needs room for n + 1 integers.
    buffer[m] = 0;
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return m;
}

// A missing pocket counts 0 and a namespace 1; other pockets that are not arrays count 0.
uint64_t element_count_or_one(pocket* p) {
    if (!p) return 0;
    if (pocket_is_array(p)) return shape_product_checked(pocket_rank(p), p->w);
    return is_space_item(p) ? 1 : 0;
}

int is_shared(pocket* p) {
    // A mapped array counts as shared even with a single holder, so callers will not treat it as
    // theirs to change.
    return p->ref_count > 1 || (pocket_kind_of(p) == KIND_SIMPLE_ARRAY && (p->flags & FLAG_MAPPED));
}

void slot_into_item(word* slot, pocket* vector, uint64_t i) {
    // The value is taken out of the slot before the old item is released, and its reference passes
    // to the vector without a change of count.
    word v = take_slot(slot);
    word* item = &static_cast<word*>(pocket_data(vector))[i];
    release_slot(item);
    *item = v;
}

// ---- I-beams ----

namespace {
// The per-user files folder: the home folder, found once.
const char16_t* user_folder() {
    static char16_t folder[1024];
    static bool found = false;
    if (!found) {
        const char* home = getenv("HOME");
        folder[0] = 0;
        // Without HOME the folder stays an empty string, and the attempt is not repeated on later
        // calls.
        if (home) utf8_to_utf16_lossless(home, strlen(home), folder, 1024);
        found = true;
    }
    return folder;
}
}  // namespace

void settings_location_ibeam() {
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, 2));
    as_pocket(Rslt.pocket)->w[0] = 2;
    pocket* where = wide_string_array(settings_root());
    // Rslt is looked up after the string has been made, since that allocation may have moved the
    // two-item result.
    static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[0] = as_word(where);
    pocket* folder = wide_string_array(user_folder());
    static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[1] = as_word(folder);
}

void fill_free_ibeam() {
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    // The rank is settled first, because the length test below reads the first axis, which a
    // scalar does not have.
    if (!r || !pocket_is_array(r) || pocket_rank(r) != 1) signal_error(ERR_RANK, 0, 0, "pockutil", 1570);
    // The argument must be an empty vector; a vector with elements raises a length error before
    // the heap is touched.
    if (r->w[0] != 0) signal_error(ERR_LENGTH, 0, 0, "pockutil", 1572);
    heap_fill_free();
    release_register(Rslt);
    Rslt.pocket = as_word(add_ref(shared_one()));
}

void arrutil_ibeams_install() {
    ibeam_install(127, fill_free_ibeam);
    ibeam_install(4070, settings_location_ibeam);
}

bool array_first_int(pocket* p, int64_t* out) {
    // On failure out is left as it was, so callers must look at the return value or preset it.
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || array_element_count(p) == 0) return false;
    const void* d = pocket_data(p);
    switch (pocket_type(p)) {
    case ET_BOOLEAN: *out = (*static_cast<const uint8_t*>(d) >> 7) & 1; return true;
    case ET_INT8: *out = *static_cast<const int8_t*>(d); return true;
    case ET_INT16: *out = *static_cast<const int16_t*>(d); return true;
    case ET_INT32: *out = *static_cast<const int32_t*>(d); return true;
    case ET_INT64: *out = *static_cast<const int64_t*>(d); return true;
    // The fraction is dropped toward zero: 2.9 gives 2 and ¯2.9 gives ¯2.
    case ET_FLOAT64: *out = int64_t(*static_cast<const double*>(d)); return true;
    default: return false;
    }
}

int64_t first_int(word value) {
    int64_t v = 0;
    if (is_pocket_word(value) && array_first_int(as_pocket(value), &v)) return v;
    // Empty, nested and character arguments also give 0, so a caller cannot tell them from a real
    // 0; array_first_int makes that distinction.
    return 0;
}

