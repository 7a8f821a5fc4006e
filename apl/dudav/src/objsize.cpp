// Object size: the bytes a value occupies in the workspace, found by walking it
// and adding up the blocks met, shared records once, simple arrays at their
// narrowest element type.
#include "traverse.h"
#include "objtree.h"
#include "heap.h"
#include "root.h"
#include "names.h"
#include "si.h"
#include "error.h"

// Walks the value held in one register and adds up sizes in two file-scope totals. object_size_of
// puts a name's value in that register, and object_size_walk resets the totals, runs the traversal
// with a counting callback and converts the totals to bytes. The callback returns the mask of what
// to follow next, 0 for nothing. As totals and register are shared, one walk must end before
// another starts.
uint64_t (*xt_file_size_hook)(pocket* placeholder) = nullptr;
uint64_t object_size_deepest = 0;

namespace {
int64_t total_words = 0;  // sum of (negative) size words
uint64_t file_bytes = 0;  // external variables count as their files, to the byte

inline int64_t size_of_word(word w) { return is_pocket_word(w) ? as_pocket(w)->size_words : 0; }
// With low flag bits 0x5300, record_class gives 5 and record_subkind 0x30.
inline unsigned record_class(const pocket* p) { return unsigned((p->flags >> 12) & 0xF); }
inline unsigned record_subkind(const pocket* p) { return unsigned((p->flags >> 4) & 0xFF); }

struct shallow_sum {
    int64_t words;
};
void add_referenced(word* ref, void* user) {
    word v = *ref;
    if (!is_pocket_word(v)) return;
    pocket* q = as_pocket(v);
    auto* s = static_cast<shallow_sum*>(user);
    s->words += q->size_words;
    if (pocket_kind_of(q) == KIND_TREE_NODE && sn_class(q) == 12) s->words += size_of_word(sn_value(q));
}
}  // namespace

// Adds the record's own block and those it refers to directly, without interning, so a block
// referenced twice adds twice. Through the second word it goes one level deeper, adding what that
// block refers to but not the block itself.
int64_t record_size_shallow(pocket* record) {
    shallow_sum s{record->size_words};
    walk_references_of(add_referenced, record, &s);
    word second = 0;
    if (pocket_kind_of(record) == KIND_EIGHT_REF) second = pword(record, 3);
    else if ((record->flags & 0xFFFF) == TAG_DFN) second = pword(record, 7);
    if (is_pocket_word(second)) {
        shallow_sum t{0};
        walk_references_of(add_referenced, as_pocket(second), &t);
        s.words += t.words;
    }
    return s.words;
}

uint64_t object_size_count(word* slot, uint64_t depth, uint64_t mask, word context) {
    if (!is_pocket_word(*slot)) return mask;
    pocket* p = as_pocket(*slot);
    switch (pocket_kind_of(p)) {
    case KIND_TREE_NODE:
        total_words += p->size_words;
        if (pocket_block_words(p) == 6) total_words += size_of_word(sn_value(p));
        return mask;
    case KIND_EIGHT_REF:
        total_words += record_size_shallow(p);
        return mask;
    case KIND_INTERP_RECORD: {
        unsigned sub = record_subkind(p);
        if (record_class(p) == 5 && (sub == 0x2C || (sub >= 0x30 && sub <= 0x37))) return 0;
        if ((p->flags & 0xFFFF) == TAG_DFN) {
            total_words += record_size_shallow(p);
            return mask;
        }
        // Read before the slot goes to the intern call, so p is not used after it; -1 means the
        // record was not met before.
        int64_t size = p->size_words;
        if (object_tree_intern(nullptr, slot) != -1) return 0;
        total_words += size;
        return mask;
    }
    case KIND_VARIANT:
        total_words += p->size_words + size_of_word(pword(p, 4));
        return mask;
    case KIND_NESTED_ARRAY:
    case KIND_TOKEN_POCKET:
        total_words += p->size_words;
        return mask;
    case KIND_PLACEHOLDER:
        switch (placeholder_subtype(p)) {
        case 0: {
            file_bytes += xt_file_size_hook ? xt_file_size_hook(p) : 0;
            return 0;
        }
        case 20: case 21: total_words += p->size_words; return 0;
        case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 12: case 13: case 16: case 17:
        case 22: case 26: case 28:
            total_words += p->size_words;
            return mask;
        default: signal_error(ERR_NONCE, 0, 0, "objsize", 99);
        }
    case KIND_SIMPLE_ARRAY:
        squeeze_array(p);
        // Read through the slot again, not through p, so the size is the squeezed array's even if
        // another block now sits there.
        total_words += as_pocket(*slot)->size_words;
        return mask;
    default: return mask;
    }
}

// Interns arrays first, so one met through several references adds its size once, where
// object_size_count adds it at each meeting. Depth is noted even for slots without a pocket, and
// object_size_walk does not reset the maximum.
uint64_t object_size_count_arrays_once(word* slot, uint64_t depth, uint64_t mask, word context) {
    if (depth > object_size_deepest) object_size_deepest = depth;
    if (!is_pocket_word(*slot)) return mask;
    unsigned k = pocket_kind_of(as_pocket(*slot));
    if ((k == KIND_NESTED_ARRAY || k == KIND_SIMPLE_ARRAY) && object_tree_intern(nullptr, slot) != -1) return 0;
    return object_size_count(slot, depth, mask, context);
}

uint64_t object_size_walk(trav_before_fn before) {
    word* slot = &reg(OBJECT_SIZE_REGISTER).pocket;
    if (!is_pocket_word(*slot)) return 0;
    total_words = 0;
    file_bytes = 0;
    pocket* v = as_pocket(*slot);
    if ((v->flags & 0xFFFF) == NS_RECORD_FLAGS && is_pocket_word(pword(v, NS_GUI))) {
        // The GUI object a namespace is counts as met already: the measure is
        // of the namespace's own content.
        pocket* obj = as_pocket(pword(v, NS_GUI));
        // Word 5 is read only in blocks long enough to hold it.
        if (pocket_block_words(obj) > 5 && pword(obj, 5)) object_tree_intern(obj);
    }
    traverse_apply(before ? before : object_size_count, nullptr, slot, TRAV_MASK_OBJECT_SIZE, 0);
    // After an arrays-once walk the objects stay interned, so another such walk adds nothing for
    // them until the tree is cleared.
    if (before != object_size_count_arrays_once) object_tree_clear();
    // Blocks of -4 and -6 size words give -10 * -8 = 80 bytes; file bytes are added unscaled.
    return uint64_t(total_words * -8) + file_bytes;
}

uint64_t object_size_of(pocket* node) {
    if (reinterpret_cast<uintptr_t>(node) < 255) return 0;
    word v;
    if (sn_class(node) == NC_SYSTEM) {
        word* cell = system_variable_cell_hook ? system_variable_cell_hook(sn_sysvar_id(node)) : nullptr;
        v = cell ? *cell : 0;
    } else {
        v = sn_value(node);
    }
    if (!is_pocket_word(v)) return 0;
    release_register(reg(OBJECT_SIZE_REGISTER));
    // The counted reference keeps the value alive during the walk, which starts from this
    // register.
    reg(OBJECT_SIZE_REGISTER).pocket = as_word(add_ref(as_pocket(v)));
    uint64_t size = object_size_walk(nullptr);
    release_register(reg(OBJECT_SIZE_REGISTER));
    return size;
}
