// Accessor set-up over register slots, positioning, result building, the
// choice of transfer routines and the reporting of conversion failures.
#include "accessor.h"
#include <cstring>
#include "error.h"
#include "exec.h"
#include "root.h"

accessor left_accessor, right_accessor, result_accessor;

void acc_keep_value(accessor*) {}

[[noreturn]] void acc_signal_error(uint32_t n, const accessor* a) {
    if (a && running_flag && is_pocket_word(code_register.pocket) && a->message_id != 0)
        signal_error(n, int32_t(a->message_id), 0, "acc", 108);
    signal_error(n, 0, 0, "acc", 129);
}

static void tie(accessor* a, word* slot) { slot[2] = reinterpret_cast<word>(a); }

// Namespace record: link word 3, count word 4, cells from word 5 (the own
// reference is the fourth), the namespace's flags after the eight cells.
constexpr int NS_OWN_REFERENCE_WORD = 8;
constexpr int NS_FLAGS_WORD = 13;
constexpr uint64_t NAMESPACE_TAG = 0x58D5, NAMESPACE_REF_TAG = 0x50F5;
constexpr unsigned PROPERTY_PLACEHOLDER = 0x120;
constexpr unsigned TOKEN_CODES = 223;

void acc_init(accessor* a, word* slot, uint32_t message_id) {
    a->value.u64 = 0;
    word w = slot[0];
    while (is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_PLACEHOLDER) {
        // The resolver may allocate and so move the placeholder: a counted
        // temporaries node keeps it recognisable across the call.
        temps_node old;
        temps_push(&old, add_ref(as_pocket(w)));
        resolve_value_default(slot);
        bool unchanged = slot[0] == old.pocket;
        bool property = ((as_pocket(old.pocket)->flags >> 4) & 0xFFF) == PROPERTY_PLACEHOLDER;
        temps_pop(&old);
        release_slot(&old.pocket);
        if (unchanged) {
            if (property) signal_error(ERR_DOMAIN, 380, 0, "acc", 1202);
            signal_error(ERR_INTERNAL, int32_t(message_id), 0, "acc", 1204);
        }
        w = slot[0];
    }
    if (!is_pocket_word(w)) signal_error(ERR_DOMAIN, int32_t(message_id), 0, "acc", 1229);
    pocket* p = as_pocket(w);
    // Reference-typed arrays are never read element by element (no table row).
    if (pocket_is_array(p) && pocket_type(p) >= ACC_TYPES)
        signal_error(ERR_DOMAIN, int32_t(message_id), 0, "acc", 1229);
    if (pocket_is_array(p)) {
        tie(a, slot);
        a->source_type = pocket_type(p);
        unsigned r = pocket_rank(p);
        a->rank = r;
        a->data = static_cast<uint8_t*>(pocket_data(p));
        uint64_t n = 1;
        for (unsigned k = 0; k < r; k++) {
            a->shape[k] = p->w[k];
            n *= p->w[k];
        }
        a->count = n;
        return;
    }
    // A namespace, or a reference to one, reads as one int32 element: its identity.
    pocket* identity;
    uint64_t tag = p->flags & 0xFFFF;
    if (tag == NAMESPACE_REF_TAG) {
        identity = p;
    } else if (tag == NAMESPACE_TAG && !(pword(p, NS_FLAGS_WORD) & 1)) {
        word own = pword(p, NS_OWN_REFERENCE_WORD);
        identity = is_pocket_word(own) ? as_pocket(own) : p;
    } else {
        signal_error(ERR_DOMAIN, int32_t(message_id), 0, "acc", 1229);
    }
    word f = PFUNCTION;
    if (!(f < TOKEN_CODES && token_attribute_table[f] != 0))
        signal_error(ERR_DOMAIN, int32_t(message_id), 0, "acc", 1218);
    tie(a, slot);
    a->source_type = ET_INT32;
    a->rank = 0;
    a->count = 1;
    a->data = reinterpret_cast<uint8_t*>(&pword(identity, 3));
}

// The blank character scalar among the constants every workspace registers.
static word shared_blank_scalar() {
    constexpr unsigned BLANK_ITEM = 7;
    word list = root_slot(RS_CONST_LIST);
    if (is_pocket_word(list) && ((as_pocket(list)->flags >> 4) & 0xFFF) > BLANK_ITEM) {
        word node = pocket_item(as_pocket(list), BLANK_ITEM);
        if (is_pocket_word(node) && is_pocket_word(pword(as_pocket(node), 5)))
            return pword(as_pocket(node), 5);
    }
    // No registered constants (a heap being built): a blank of our own, borrowed.
    pocket* p = pocket_alloc(ET_WCHAR8, 0, 1);
    p->w[0] = ' ';
    p->ref_count = 0;
    return as_word(p);
}

void acc_set_target(accessor* a, word* slot, unsigned target, uint32_t message_id) {
    a->bit_mask = 0x80;
    a->target_type = target;
    a->routine = fetch_table[a->source_type][target];
    a->cursor = a->data;
    a->message_id = message_id;
    if (a->count == 1) {
        if (target == ET_NESTED && a->source_type != ET_NESTED && a->rank == 0)
            a->value.item = slot[0];  // a simple scalar is its own item
        else
            a->routine(a);
        a->routine = acc_keep_value;
    } else if (a->count == 0) {
        memset(&a->value, 0, sizeof a->value);
        switch (target) {
        case ET_CHAR8: case ET_WCHAR8: a->value.u8 = ' '; break;
        case ET_WCHAR16: a->value.u16 = ' '; break;
        case ET_WCHAR32: a->value.u32 = ' '; break;
        case ET_NESTED:
            switch (a->source_type) {
            case ET_CHAR8: case ET_WCHAR8: case ET_WCHAR16: case ET_WCHAR32:
                a->value.item = shared_blank_scalar();
                break;
            case ET_NESTED: a->routine(a); break;  // the prototype word after the shape
            default: a->value.item = g_root[RW_ZERO]; break;
            }
            break;
        default: break;
        }
        a->routine = acc_keep_value;
    }
}

void acc_init_target(accessor* a, word* slot, unsigned target) {
    acc_init(a, slot, 0);
    acc_set_target(a, slot, target, 0);
}

void acc_init_target_msg(accessor* a, word* slot, unsigned target, uint32_t message_id) {
    acc_init(a, slot, message_id);
    acc_set_target(a, slot, target, message_id);
}

// Position of the element at the cursor (Boolean: counting the bit under the mask).
static int64_t bit_position(const accessor* a) {
    return (a->cursor - a->data) * 8 + __builtin_clz(unsigned(a->bit_mask)) - 24;
}

static void place(accessor* a, int64_t position) {
    if (a->source_type == ET_BOOLEAN) {
        a->cursor = a->data + (position >> 3);
        a->bit_mask = uint8_t(0x80 >> (position & 7));
    } else {
        a->cursor = a->data + (position << element_type_table[a->source_type].log2_bytes);
    }
}

void acc_skip(accessor* a, uint64_t n, int forward, int no_fetch) {
    int64_t step = int64_t(n);
    if (!no_fetch) step = forward ? step - 1 : step + 1;
    if (!forward) step = -step;
    if (a->source_type == ET_BOOLEAN)
        place(a, bit_position(a) + step);
    else
        a->cursor += step * int64_t(element_type_table[a->source_type].bytes);
    if (!no_fetch) a->routine(a);
}

void acc_seek(accessor* a, uint64_t position, int no_fetch) {
    place(a, int64_t(position));
    if (!no_fetch) a->routine(a);
}

uint64_t acc_seek_index(accessor* a, const uint64_t* index) {
    uint64_t p = 0;
    if (a->rank > 0) {
        p = index[0];
        for (unsigned k = 1; k < a->rank; k++) p = p * a->shape[k] + index[k];
    }
    acc_seek(a, p, 0);
    return p;
}

void acc_build_result(accessor* a, word* slot) {
    // The old value goes first: releasing it may run finalisers that allocate,
    // which would move a new pocket held here.
    if (slot[0] != 0) release_slot(slot);
    pocket* p = pocket_alloc(a->source_type, a->rank, a->count);
    slot[0] = as_word(p);
    slot[1] = 0;
    for (unsigned k = 0; k < a->rank; k++) p->w[k] = a->shape[k];
    a->routine = store_table[a->source_type][a->target_type];
    a->message_id = 0;
    tie(a, slot);
    memset(&a->value, 0, sizeof a->value);
    a->cursor = a->data = static_cast<uint8_t*>(pocket_data(p));
    a->bit_mask = 0x80;
}

void acc_build_result_register() { acc_build_result(&result_accessor, &Rslt.pocket); }

acc_move_fn acc_transfer_routine(accessor* dst, accessor* src) {
    if (src->count <= 1) {
        // natural, integer and index values are 64-bit integers
        unsigned value_type = src->target_type < ACC_TYPES ? src->target_type : unsigned(ET_INT64);
        return fill_table[value_type][dst->source_type];
    }
    return copy_table[src->source_type][dst->source_type];
}
