// traverse_apply: the one walk over the pockets reachable from a value. Where
// each kind keeps its references is data (the descriptor table); the walk keeps
// its path as frames on the state indicator, so its machine stack stays flat
// however deep the data, and an error inside a callback is unwound by the
// ordinary cut-back.
#include <algorithm>
#include <cstdlib>
#include "traverse.h"
#include "heap.h"
#include "root.h"
#include "si.h"
#include "names.h"
#include "error.h"

namespace {

// Table offsets are kept in bytes, so that a step of 8 moves the walk on by one word: W(3) is 24,
// and at() divides it back to word 3.
constexpr uint64_t W(uint64_t n) { return n * 8; }
inline word& at(pocket* p, uint64_t byte_offset) { return pw(p)[byte_offset / 8]; }
inline word* top_frame_words() { return pw(si_top()); }
// The mask the children of the top frame are visited with. The count hooks change it here, and
// next_field reads it again before each child.
inline uint64_t& top_mask() { return top_frame_words()[TF_MASK]; }

// ---- refine routines ----
uint32_t refine_record(pocket* p) { return uint32_t(((p->flags >> 12) & 0xF) * 16 + 21); }
// The listed subkinds have rows of their own in the table, the others share 0x165. Subkind 20
// gives 20 * 256 + 357 = 5477, the key 0x1565.
uint32_t refine_class5(pocket* p) {
    unsigned sub = unsigned((p->flags >> 4) & 0xFF);
    switch (sub) {
    case 8: case 15: case 20: case 141: case 165: case 173: return sub * 256 + 357;
    default: return 357;
    }
}
// GUI objects live in the object table as nested records, never as records
// of this kind: one met here came from an image this build does not make.
uint32_t refine_gui_property(pocket*) { signal_error(ERR_NONCE, 0, 0, "trav", 1087); }
uint32_t refine_variant(pocket* p) { return uint32_t(((p->flags >> 20) & 0xF) * 16 + 22); }
uint32_t refine_small_ref(pocket* p) { return uint32_t(((p->flags >> 4) & 0xF) * 16 + 24); }
// Both keys walk words 3, 4 and 5, but 0x29 takes them in the order 5, 4, 3.
uint32_t refine_token(pocket* p) {
    word c = pword(p, 4);
    return (c == 'E' || c == '-') ? 0x29 : 0x19;
}
// The keys follow no formula, so a new subtype needs a case here as well as rows in the table.
// Subtypes with the same layout share a key: 4 to 8 and 18 all have their references in words 4
// and 5.
uint32_t refine_placeholder(pocket* p) {
    switch (placeholder_subtype(p)) {
    case 2: return 42;
    case 3: return 58;
    case 4: case 5: case 6: case 7: case 8: case 18: return 90;
    case 9: case 10: case 19: return 170;
    case 12: return 218;
    case 13: return 234;
    case 16: return 282;
    case 20: return 330;
    case 21: return 346;
    case 17: return 298;
    case 22: return 378;
    case 23: return 394;
    case 24: return 410;
    case 26: return 442;
    case 28: return 474;
    case 29: return 490;
    default: signal_error(ERR_NONCE, 0, 0, "trav", 138);
    }
}

// ---- counts and offsets ----
uint64_t count_if_pocket(pocket* p, uint64_t off, uint64_t) { return is_pocket_word(at(p, off)) ? 1 : 0; }
// For fields that shorter blocks of the same kind lack: a field at word 12 is visited when the
// block has at least 13 words.
uint64_t count_inside_block(pocket* p, uint64_t off, uint64_t count) {
    return off / 8 < pocket_block_words(p) ? count : 0;
}
// Words from the offset up to word 5 + (word 4) - 1.
uint64_t count_to_length(pocket* p, uint64_t off, uint64_t) {
    // With word 4 = 6 and a start at word 7, end is 11 and words 7 to 10 are walked. The
    // comparison comes before the unsigned subtraction, so a start past the end gives 0 and not a
    // huge count.
    uint64_t end = 5 + pword(p, 4), first = off / 8;
    return first < end ? end - first : 0;
}
uint64_t count_to_length_min3(pocket* p, uint64_t off, uint64_t c) {
    return std::max<uint64_t>(3, count_to_length(p, off, c));
}
uint64_t count_list(pocket* p, uint64_t, uint64_t) { return (p->flags >> 4) & 0xFFF; }
// Two visits for each entry of three words; step_class4 passes over the third.
uint64_t count_class4(pocket* p, uint64_t, uint64_t) { return 2 * pword(p, 4); }
uint64_t offset_nested(pocket* p, uint64_t) { return W(3 + pocket_rank(p)); }
// A 2 by 3 matrix gives 6, and a scalar, with no shape words to multiply, gives 1.
uint64_t count_nested(pocket* p, uint64_t, uint64_t) {
    uint64_t n = 1;
    for (unsigned i = 0; i < pocket_rank(p); i++) n *= p->w[i];
    return n ? n : 1;  // an empty array's prototype
}
// From word 5 the walk goes 5, 6, 8, 9, 11, 12 and so on: 8 bytes from the first word of an entry
// to its second, then 16 over the third to the next entry. Landing on a third word means the
// offset is corrupt.
uint64_t step_class4(pocket*, uint64_t off) {
    uint64_t i = off / 8;
    if (i < 5) system_error(301);
    switch ((i - 5) % 3) {
    case 0: return 8;
    case 1: return 16;
    default: system_error(301);
    }
}

// ---- hooks ----
uint64_t hook_mark_27(pocket*, uint64_t, uint64_t c) { top_mask() |= TRAV_VIA_DFN_HEAD; return c; }
// The toggle clears the bit because the row before it, hook_mark_27, has just set it in this same
// frame; the two rows must stay in that order.
uint64_t hook_unmark_27(pocket* p, uint64_t off, uint64_t c) {
    top_mask() ^= TRAV_VIA_DFN_HEAD;
    return count_to_length(p, off, c);
}
uint64_t hook_mark_32(pocket*, uint64_t, uint64_t c) { top_mask() |= TRAV_VIA_SYSVARS; return c; }
uint64_t hook_unmark_32(pocket*, uint64_t, uint64_t c) { top_mask() ^= TRAV_VIA_SYSVARS; return c; }

// The tree is walked as a vine (one node per level down the left links) and
// rebalanced when the walk has passed it.
uint64_t hook_flatten_tree(pocket* p, uint64_t off, uint64_t c) {
    // Bit 1 is the kind bit of tree nodes. A mask with it clear, such as 0x7E0, gets it set here
    // and the walk enters the vine; a caller that passes it set has the tree skipped.
    // hook_restore_tree toggles it back.
    word h = at(p, off);
    if (is_pocket_word(h) && pocket_kind_of(as_pocket(h)) == KIND_TREE_NODE) symtree_to_vine(as_pocket(h));
    top_mask() ^= TRAV_TREE_BIT;
    return c;
}
uint64_t hook_restore_tree(pocket* p, uint64_t off, uint64_t c) {
    // The tree hangs from the word before this row's offset, the one hook_flatten_tree worked on.
    // A row with count 0 uses this hook for its effect alone and visits nothing.
    word h = at(p, off - 8);
    if (is_pocket_word(h) && pocket_kind_of(as_pocket(h)) == KIND_TREE_NODE) symtree_rebalance(as_pocket(h));
    top_mask() ^= TRAV_TREE_BIT;
    return c;
}

// The frame just below the top one when it is a traversal frame too.
pocket* parent_frame() {
    pocket* f = si_top();
    // Depth 1 is the outermost frame of this walk. What lies below it may be the frame of another
    // walk in progress, which the tag test alone would accept.
    if (pword(f, TF_DEPTH) < 2) return nullptr;
    pocket* g = frame_link(f);
    return (g && frame_tag(g) == frame_tag_of(FC_MISC, MK_TRAVERSAL)) ? g : nullptr;
}

void relink_counted(word* cell, pocket* to) {
    word old = *cell;
    if (old == as_word(to)) return;
    // Counted before the old value is released, as the old value may hold the last other reference
    // to the new one.
    add_ref(to);
    *cell = as_word(to);
    release_word(old);
}

// Keeps a vine's links right when a callback replaced a node in the slot.
uint64_t hook_tree_link(pocket* node, uint64_t, uint64_t c) {
    pocket* g = parent_frame();
    if (!g) return c;
    pocket* parent = as_pocket(pword(g, TF_POCKET));
    if (!parent) return c;
    if (pocket_kind_of(parent) == KIND_TREE_NODE) {
        // In a vine the right link of a node is a thread back to the node above it. A node put in
        // by a callback does not have it yet, so it is set here, and the left link of the parent
        // is pointed at the new node below.
        if (!sn_is_thread(node) || pword(node, SN_RIGHT) != as_word(parent)) {
            relink_counted(&pword(node, SN_RIGHT), parent);
            node->flags |= SN_THREAD;
        }
        relink_counted(&pword(parent, SN_LEFT), node);
        return c;
    }
    unsigned sub = unsigned((parent->flags >> 4) & 0xFF);
    if (pocket_kind_of(parent) == KIND_INTERP_RECORD && ((parent->flags >> 12) & 0xF) == FC_MISC &&
        (sub == 0x8D || sub == 0xA5 || sub == 0xAD)) {
        word* cell = &at(parent, pword(g, TF_OFFSET));
        // When the replaced header was the current tree, the root slot has to follow it. The test
        // must come before the cell changes, since the old value is what identifies the tree. For
        // other trees trav_store_back puts the new header in the cell later.
        if (*cell == root_slot(RS_CURRENT_TREE) && *cell != as_word(node)) {
            relink_counted(cell, node);
            relink_counted(&root_slot(RS_CURRENT_TREE), node);
        }
    }
    return c;
}

// hook_tree_link has already written the link into the parent, so the reference in the slot is a
// spare one and is let go, not stored.
void after_drop(word* slot, pocket*, uint64_t) { release_slot(slot); }

bool is_tree_header(pocket* n) { return sn_name(n)[0] == 0xFFFF; }

// Runs after the left link is done, so the bottom node of the vine gets here first, while the
// frames of all the nodes above it are still on the state indicator. Nodes without a value are
// passed over, except the header.
uint64_t hook_value_cell(pocket* node, uint64_t, uint64_t) {
    uint64_t visit = (is_tree_header(node) || sn_class(node) != NC_UNDEFINED) ? 1 : 0;
    uint64_t m = top_mask();
    if ((m & TRAV_RESORT) && !(m & TRAV_RESORTED)) {
        // Mark this node and every enclosing node, then re-sort from the header
        // (the record field that holds the bottom node of the chain).
        pocket* f = si_top();
        // Stays null when the walk was started on a tree node itself: there is then no record
        // field to sort from, and no sort takes place.
        pocket* record_frame = nullptr;
        while (f && frame_tag(f) == frame_tag_of(FC_MISC, MK_TRAVERSAL)) {
            pocket* q = as_pocket(pword(f, TF_POCKET));
            if (!q || pocket_kind_of(q) != KIND_TREE_NODE) {
                record_frame = f;
                break;
            }
            // Each marked frame finds the bit when its own value cell comes up, so the tree is
            // sorted once and not once for each node.
            pword(f, TF_MASK) |= TRAV_RESORTED;
            if (pword(f, TF_DEPTH) < 2) break;
            f = frame_link(f);
        }
        if (record_frame) {
            pocket* rec = as_pocket(pword(record_frame, TF_POCKET));
            symtree_sort_names(&at(rec, pword(record_frame, TF_OFFSET)));
        }
    }
    // Below the value the tree bit must be clear, so that the toggle in hook_flatten_tree switches
    // it on again for a tree met there, and that tree must count as not yet sorted.
    top_mask() &= ~(TRAV_TREE_BIT | TRAV_RESORTED);
    return visit;
}

// Replaces every reference to `from` in the heap by `to` (interpreter
// records of class 8 keep theirs).
struct replace_args {
    word from, to;
};
void replace_slot(word* ref, void* user) {
    auto* a = static_cast<replace_args*>(user);
    if (*ref != a->from) return;
    *ref = a->to;
    // The counts are changed directly: a release could free the old pocket while the heap is being
    // walked.
    as_pocket(a->to)->ref_count++;
    as_pocket(a->from)->ref_count--;
}
void replace_in_pocket(pocket* p, void* user) {
    if (pocket_kind_of(p) == KIND_INTERP_RECORD && ((p->flags >> 12) & 0xF) == 8) return;
    walk_references_of(replace_slot, p, user);
}

// The number of nodes comes from the flattening, so the tree is rebalanced at once.
uint64_t tree_nodes(pocket* header) {
    uint64_t n = symtree_to_vine(header);
    symtree_rebalance(header);
    return n;
}
void set_owner_cells(pocket* header, word from, pocket* to) {
    symtree_to_vine(header);
    // On a vine the left links alone reach each node. The caller must hold a reference to the old
    // owner, or the last relink could free it during the loop.
    for (pocket* x = header; x; x = pword(x, SN_LEFT) ? sn_left(x) : nullptr)
        if ((x->flags & SN_HAS_OWNER) && pword(x, SN_OWNER) == from) relink_counted(&pword(x, SN_OWNER), to);
    symtree_rebalance(header);
}

// A tree made for an unattached namespace carries an owner reference without
// a target; before the namespace's later fields are visited, that reference
// and the namespace's own become one.
uint64_t hook_merge_refs(pocket* ns, uint64_t, uint64_t) {
    // The same words as count_to_length gives from word 9: with word 4 = 6, words 9 and 10. A
    // length below 4 gives 0, not a wrapped subtraction.
    uint64_t count = pword(ns, 4) >= 4 ? pword(ns, 4) - 4 : 0;
    word h = pword(ns, NS_TREE);
    if (!is_pocket_word(h)) return count;
    pocket* header = as_pocket(h);
    if (!(header->flags & SN_HAS_OWNER)) return count;
    word r = pword(header, SN_OWNER), o = pword(ns, NS_OWN_REF);
    if (is_pocket_word(r) && is_namespace_ref(as_pocket(r)) && pword(as_pocket(r), REF_TARGET) == 0 && r != o) {
        pocket* rp = as_pocket(r);
        if (!is_pocket_word(o)) {
            pword(ns, NS_OWN_REF) = as_word(add_ref(rp));
        } else {
            uint64_t n = tree_nodes(header);
            pocket* op = as_pocket(o);
            // The cheapest way to make the two references one is chosen by their counts. With n =
            // 10 and a count of 11, moving the owner cells of the tree to the namespace's
            // reference is enough.
            if (rp->ref_count == n + 1) {
                add_ref(rp);  // kept until the owner cells are moved
                set_owner_cells(header, r, op);
                release_word(r);
            } else if (op->ref_count == 1) {
                // The namespace holds the sole count on its own reference, so that one is dropped
                // and the tree's is taken over.
                pword(ns, NS_OWN_REF) = as_word(add_ref(rp));
                release_word(o);
            } else {
                // Both references have other holders, so the whole heap and the root area are
                // searched. The extra count keeps the old reference alive until its holders have
                // moved.
                add_ref(rp);
                replace_args a{r, o};
                heap_for_each_pocket(replace_in_pocket, &a);
                visit_root_area(replace_slot, 0, &a);
                release_word(r);
            }
        }
    }
    // Read again, as the steps above may have changed it. The target is stored without a count,
    // otherwise the namespace and its reference would keep each other alive. Once it is set, the
    // test for an empty target fails and the merge is not repeated.
    word own = pword(ns, NS_OWN_REF);
    if (is_pocket_word(own)) pword(as_pocket(own), REF_TARGET) = as_word(ns);
    return count;
}

// ---- the table ----
// key, refine, offset, offset_fn, count, count_fn, after, step
#define REC(key, off, cnt) {key, nullptr, W(off), nullptr, cnt, nullptr, nullptr, nullptr}
#define RECF(key, off, cnt, fn) {key, nullptr, W(off), nullptr, cnt, fn, nullptr, nullptr}
// Such a row has no fields: resolve goes on to the group of the key the routine returns. It must
// be the last row of its key, because the walk does not come back for rows after it.
#define REFINE(key, fn) {key, fn, 0, nullptr, 0, nullptr, nullptr, nullptr}
// A known layout without references. Without the row the lookup would signal an error.
#define NONE(key) {key, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr}
// The rows of one key are visited from top to bottom, whatever their offsets, and the group ends
// where the key changes. The hooks depend on this order: a tree is flattened by one row and
// restored by the next. Key 6 shows a shared part, words 3 and 4, followed by a row that refines
// to the rest.
const traversal_descriptor table[] = {
    // tree node: left link down the vine, then the value cell
    {1, nullptr, W(3), nullptr, 1, hook_tree_link, after_drop, nullptr},
    RECF(1, 5, 1, hook_value_cell),
    RECF(2, 3, 0, count_list),
    REC(3, 3, 4),
    REC(3, 8, 4),
    RECF(3, 12, 1, count_inside_block),
    REFINE(5, refine_record),
    REC(0x45, 4, 1),
    REC(0x45, 6, 2),
    REC(0x45, 9, 1),
    RECF(0x45, 11, 1, count_if_pocket),
    {0x55, nullptr, W(5), nullptr, 0, count_class4, nullptr, step_class4},
    REFINE(0x65, refine_class5),
    REC(0x165, 3, 1),
    RECF(0x165, 5, 0, count_to_length),
    REFINE(0x965, refine_gui_property),
    NONE(0x1065),
    REC(0x1565, 3, 1),
    RECF(0x1565, 5, 2, hook_mark_27),
    RECF(0x1565, 7, 0, hook_unmark_27),
    RECF(0x8E65, 5, 1, hook_flatten_tree),
    RECF(0x8E65, 6, 0, hook_restore_tree),
    RECF(0x8E65, 6, 1, hook_mark_32),
    RECF(0x8E65, 7, 1, hook_unmark_32),
    RECF(0x8E65, 9, 0, hook_merge_refs),
    REC(0xA665, 3, 1),
    REC(0xA665, 5, 1),
    REC(0xA665, 8, 1),
    RECF(0xA665, 6, 1, hook_flatten_tree),
    RECF(0xA665, 7, 1, hook_restore_tree),
    REC(0xAE65, 3, 1),
    RECF(0xAE65, 5, 1, hook_flatten_tree),
    RECF(0xAE65, 6, 1, hook_restore_tree),
    REC(0xB965, 3, 1),
    REC(0xB965, 6, 1),
    RECF(0xB965, 8, 0, count_to_length_min3),
    REC(0x60B965, 3, 1),
    REC(0x60B965, 6, 1),
    REC(0x60B965, 8, 5),
    RECF(0x60B965, 15, 0, count_to_length),
    REC(0x200B965, 3, 1),
    REC(0x200B965, 5, 1),
    REC(0x200B965, 8, 9),
    RECF(0x200B965, 18, 0, count_to_length),
    REC(0x200C965, 5, 1),
    REC(0x200C965, 8, 9),
    RECF(0x200C965, 18, 0, count_to_length),
    REC(0xC0B965, 3, 1),
    REC(0xC0B965, 6, 1),
    REC(0xC0B965, 8, 6),
    RECF(0xC0B965, 16, 0, count_to_length),
    REC(6, 3, 2),
    REFINE(6, refine_variant),
    NONE(0x16),
    REC(0x26, 5, 2),
    REC(0x36, 5, 2),
    REC(0x46, 5, 1),
    REC(0x56, 5, 2),
    REC(0x66, 5, 1),
    {7, nullptr, 0, offset_nested, 0, count_nested, nullptr, nullptr},
    REFINE(8, refine_small_ref),
    REC(0x18, 4, 1),
    REC(0x28, 4, 1),
    REC(0x38, 4, 2),
    NONE(0x48),
    REFINE(9, refine_token),
    RECF(0x19, 3, 1, count_if_pocket),
    RECF(0x19, 4, 1, count_if_pocket),
    RECF(0x19, 5, 1, count_if_pocket),
    RECF(0x29, 5, 1, count_if_pocket),
    RECF(0x29, 4, 1, count_if_pocket),
    RECF(0x29, 3, 1, count_if_pocket),
    REFINE(10, refine_placeholder),
    REC(42, 3, 4),
    NONE(58),
    REC(90, 4, 2),
    REC(170, 4, 3),
    REC(218, 3, 4),
    REC(218, 8, 1),
    RECF(218, 9, 1, count_inside_block),
    RECF(218, 10, 1, count_inside_block),
    RECF(218, 11, 1, count_inside_block),
    RECF(218, 12, 1, count_inside_block),
    REC(234, 3, 3),
    REC(282, 3, 2),
    REC(298, 3, 4),
    REC(298, 8, 1),
    REC(378, 3, 1),
    REC(378, 5, 1),
    REC(394, 4, 3),
    REC(410, 6, 2),
    REC(442, 8, 5),
    REC(474, 3, 2),
    REC(490, 6, 2),
    REC(314, 4, 2),
    REC(330, 3, 2),
    NONE(346),
};
#undef REC
#undef RECF
#undef REFINE
#undef NONE
constexpr uint64_t TABLE_SIZE = sizeof table / sizeof table[0];

struct index_entry {
    uint32_t key;
    uint32_t record;
};
index_entry key_index[TABLE_SIZE];
uint64_t key_index_size = 0;
bool index_built = false;

void ensure_index() {
    if (index_built) return;
    if (debug_check_level() > 0) trav_check_table();
    trav_index_build();
}

uint64_t record_of(const traversal_descriptor* d) { return uint64_t(d - table); }

// Follows refine routines to the first record that has fields of its own.
uint64_t resolve(uint64_t r, pocket* p) {
    while (table[r].refine) r = record_of(trav_index_lookup(table[r].refine(p)));
    // An interpreter record of class 5 and subkind 20 goes from key 5 to 0x65 and then to 0x1565.
    return r;
}

// Sets up the group of record r in the top frame, whose pocket is p.
void setup_group(uint64_t r) {
    word* f = top_frame_words();
    pocket* p = as_pocket(f[TF_POCKET]);
    r = resolve(r, p);
    const traversal_descriptor& d = table[r];
    f = top_frame_words();
    // The refined row is stored, so next_field goes on within its group. Row and offset are set
    // before the count routine runs, as hooks read the offset from the frame.
    f[TF_RECORD] = r;
    uint64_t off = d.offset_fn ? d.offset_fn(p, d.offset) : d.offset;
    f[TF_OFFSET] = off;
    uint64_t count = d.count_fn ? d.count_fn(p, off, d.count) : d.count;
    f = top_frame_words();  // a hook may have moved the heap
    f[TF_REMAIN] = count;
}

}  // namespace

void replace_references_everywhere(word from, word to) {
    replace_args a{from, to};
    heap_for_each_pocket(replace_in_pocket, &a);
    visit_root_area(replace_slot, 0, &a);
}

void trav_check_table() {
    for (uint64_t i = 0; i < TABLE_SIZE; i++) {
        const traversal_descriptor& d = table[i];
        // Null is allowed. A small value other than null means that a number stands in a routine's
        // column.
        auto bad_routine = [](const void* f) { return f && reinterpret_cast<uintptr_t>(f) < 0x8000; };
        if (d.offset >= 0x8000 || d.count >= 0x8000 || bad_routine(reinterpret_cast<const void*>(d.offset_fn)) ||
            bad_routine(reinterpret_cast<const void*>(d.count_fn)) ||
            bad_routine(reinterpret_cast<const void*>(d.after)) ||
            bad_routine(reinterpret_cast<const void*>(d.step)))
            system_error_detail(301, int(i));
    }
}

void trav_index_build() {
    uint64_t n = 0;
    // One entry for each run of equal keys, pointing at its first row. A key split over two runs
    // would get two entries, and the lookup would find just one of them.
    for (uint64_t i = 0; i < TABLE_SIZE; i++)
        if (i == 0 || table[i].key != table[i - 1].key) key_index[n++] = {table[i].key, uint32_t(i)};
    std::sort(key_index, key_index + n, [](const index_entry& a, const index_entry& b) { return a.key > b.key; });
    key_index_size = n;
    index_built = true;
}

const traversal_descriptor* trav_index_lookup(uint32_t key) {
    uint64_t lo = 0, hi = key_index_size;
    while (lo < hi) {
        uint64_t mid = (lo + hi) / 2;
        if (key_index[mid].key == key) return &table[key_index[mid].record];
        // The index is sorted from the largest key down, so a larger key at mid means the one
        // sought lies to the right.
        if (key_index[mid].key > key) lo = mid + 1;
        else hi = mid;
    }
    signal_error(ERR_NONCE, 0, 0, "trav", 1087);
}

void trav_store_back(word* slot, pocket* parent, uint64_t offset) {
    word* cell = &at(parent, offset);
    word q = *cell, v = *slot;
    // If the cell now holds a placeholder whose word 3 is this very value, the placeholder stays
    // and the slot's reference is dropped; storing the value would undo the replacement.
    bool stands_for_value = is_pocket_word(q) && pocket_kind_of(as_pocket(q)) == KIND_PLACEHOLDER &&
                            pword(as_pocket(q), 3) == v && placeholder_subtype(as_pocket(q)) != 0x18;
    if (!stands_for_value) {
        *cell = v;
        *slot = q;
    }
    // After the exchange the slot holds the old contents of the cell. For an unchanged child this
    // gives back the count next_field took.
    release_slot(slot);
}

// A loop over frames in place of recursion. With mask 0x80 and a nested vector of two simple
// arrays, before sees the vector at depth 0, each item goes through before and after at depth 1
// without a frame, and after sees the vector last. The result is what after returned at depth 0,
// or 0 without an after routine.
word traverse_apply(trav_before_fn before, trav_after_fn after, word* slot, uint64_t mask, word context) {
    uint64_t depth = 0;
    word result = 0;
    // A resumed walk goes on as if the child in the slot had just been finished; the top frame
    // must be the traversal frame of its parent, which supplies depth, context and mask.
    if (mask & TRAV_RESUME) goto come_back;
    ensure_index();

visit:
    // Called for words that are not pockets too, so the routine must test the slot. It may put
    // another pocket there: the kind test below reads the slot again.
    if (before) mask = before(slot, depth, mask, context);
    if (!is_pocket_word(*slot) || !((mask >> pocket_kind_of(as_pocket(*slot))) & 1)) goto leave;
    {
        depth++;
        // Pushed while the slot still owns the pocket, so an error here loses no reference.
        pocket* f = push_slots_frame(MK_TRAVERSAL, 7, 1);
        word* fw = pw(f);
        fw[TF_POCKET] = *slot;  // the slot's reference moves into the frame
        *slot = 0;
        fw[TF_MASK] = mask;
        fw[TF_DEPTH] = depth;
        fw[TF_CONTEXT] = context;
        setup_group(record_of(trav_index_lookup(pocket_kind_of(as_pocket(fw[TF_POCKET])))));
        goto next_field;
    }

leave:
    if (after) result = after(slot, depth, mask, context);
    if (depth == 0) return result;

come_back: {
    word* fw = top_frame_words();
    const traversal_descriptor& d = table[fw[TF_RECORD]];
    (d.after ? d.after : trav_store_back)(slot, as_pocket(fw[TF_POCKET]), fw[TF_OFFSET]);
    fw = top_frame_words();
    depth = fw[TF_DEPTH];
    context = fw[TF_CONTEXT];
    // Moved on after the store, which needs the offset of the child just finished.
    fw[TF_OFFSET] += d.step ? d.step(as_pocket(fw[TF_POCKET]), fw[TF_OFFSET]) : 8;
}

next_field:
    for (;;) {
        word* fw = top_frame_words();
        if (fw[TF_REMAIN] > 0) {
            // Counted down before the descent, so a resumed walk goes on with the next field and
            // does not repeat this one.
            fw[TF_REMAIN]--;
            word v = at(as_pocket(fw[TF_POCKET]), fw[TF_OFFSET]);
            // The parent keeps its own reference during the visit, so a callback sees a count one
            // higher than usual.
            if (is_pocket_word(v)) add_ref(as_pocket(v));
            *slot = v;
            // Taken from the frame again, so that what before returned for one child does not
            // carry over to the next.
            mask = fw[TF_MASK];
            goto visit;
        }
        uint64_t r = fw[TF_RECORD];
        if (r + 1 < TABLE_SIZE && table[r + 1].key == table[r].key) {
            setup_group(r + 1);
            continue;
        }
        // Done with this pocket: its reference goes back to the slot.
        *slot = fw[TF_POCKET];
        // Cleared before the pop, which would otherwise release the counted word now owned by the
        // slot.
        fw[TF_POCKET] = 0;
        mask = fw[TF_MASK];
        pop_frame();
        depth--;
        goto leave;
    }
}
