// ⎕CS: changing the current namespace, and keeping the change inside a
// defined function until it ends -- its localised names move into the new
// namespace, and dyadic ⎕CS links the names it lists.
#include <cstring>
#include "nspath.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "host.h"
#include "names.h"
#include "si.h"
#include "text.h"
#include "tokens.h"
#include "sysvars.h"

static const char SRC[] = "space.c";

// A shy result: a system function applied at its statement's end, with
// nothing to use its value, leaves none.
static bool result_used() { return shy_result_wanted(); }

// ---- ⎕CS ----
pocket* innermost_function_frame(pocket* f) {
    for (; f; f = frame_link(f))
        if (frame_class_of(f) == FC_CONTEXT && (frame_kind(f) == CK_PENDENT || frame_kind(f) == CK_SUSPENDED))
            return frame_kind(f) == CK_PENDENT ? f : nullptr;
    return nullptr;
}

// Dyadic ⎕CS: the names listed (nodes of the namespace left behind, in
// list) become links to the same names in the new namespace until the
// function ends, so that its code, which refers to the old nodes, reaches
// the new ones. The localisation frame goes just below the function's frame.
static void link_listed_names(temps_node* list) {
    uint64_t n = pocket_block_words(as_pocket(list->pocket)) - 3;
    uint64_t count = name_list_count(as_pocket(list->pocket));
    if (count < n) n = count;
    if (!n) return;
    pocket* fr = push_frame_by_class(5 + 3 * n, FC_LOCALS, 0);
    memset(pw(fr) + 5, 0, sizeof(word) * 3 * n);
    pword(fr, 4) = n;
    for (uint64_t k = 0; k < n; k++) {
        pocket* a = as_pocket(pocket_item(as_pocket(list->pocket), k));
        pocket* b = lookup_node_name(new_symbol_node, a);
        a = as_pocket(pocket_item(as_pocket(list->pocket), k));
        pocket* fa = follow_links(a);
        pocket* fb = follow_links(b);
        if (fa == fb) continue;
        rebind_local_name(k, a, as_word(add_ref(fb)), NC_LINK);
    }
    pocket* t = si_top();
    pocket* g = innermost_function_frame(frame_link(t));
    if (!g) {
        si_release_frame_locals();
        return;
    }
    // moved links carry their counts: none is taken or given
    si_head = pword(t, 3);
    pword(t, 3) = pword(g, 3);
    pword(g, 3) = as_word(t);
    si_reshaped();
}

// ---- ⎕CS inside a defined function ----
// The change lasts until the function ends, and its local names (arguments,
// result, locals, labels) go with it: while it runs they are names of the
// namespace it changed to, and its return restores both namespaces.
constexpr unsigned MK_CS_WALK_END = 146;        // the walk for the function stops here
constexpr uint64_t SN_MOVE_MARK = 1ull << 10;   // node flag bit 10: seen once, while moving
constexpr int LOCAL_FRAMES_MAX = 256;           // localisation frames of one function

// F's localisation frames, deepest (outermost values) first; the link frames
// of dyadic ⎕CS (kind 1) are not the function's own.
static int function_local_frames(pocket* f, pocket** out) {
    int m = 0;
    for (pocket* b = frame_link(f); b && frame_class_of(b) == FC_LOCALS; b = frame_link(b))
        if (frame_kind(b) == 0 && m < LOCAL_FRAMES_MAX) out[m++] = b;
    for (int i = 0, j = m - 1; i < j; i++, j--) {
        pocket* t = out[i];
        out[i] = out[j];
        out[j] = t;
    }
    return m;
}

// A name localised twice by F keeps only its first (outermost) entry: the
// move rotates each node once. The inner saved value is one the name could
// only get back while F still runs, which never happens.
static void drop_duplicate_locals(temps_node* hf) {
    pocket* fr[LOCAL_FRAMES_MAX];
    for (;;) {
        int m = function_local_frames(as_pocket(hf->pocket), fr);
        word node = 0, value = 0;
        for (int i = 0; i < m && !node; i++)
            for (uint64_t k = 0; k < frame_count(fr[i]); k++) {
                word* e = local_entry(fr[i], k);
                if (!e[0]) continue;
                pocket* n = as_pocket(e[0]);
                if (n->flags & SN_MOVE_MARK) {
                    node = e[0];
                    value = e[1];
                    e[0] = e[1] = 0;
                    break;
                }
                n->flags |= SN_MOVE_MARK;
            }
        for (int i = 0; i < m; i++)
            for (uint64_t k = 0; k < frame_count(fr[i]); k++) {
                word* e = local_entry(fr[i], k);
                if (e[0]) as_pocket(e[0])->flags &= ~SN_MOVE_MARK;
            }
        if (!node) return;
        release_word(value);
        release_word(node);
    }
}

static bool in_name_list(word list, pocket* node) {
    if (!is_pocket_word(list)) return false;
    pocket* l = as_pocket(list);
    uint64_t n = name_list_count(l);
    uint64_t room = pocket_block_words(l) - 3;
    if (n > room) n = room;
    for (uint64_t k = 0; k < n; k++)
        if (pocket_item(l, k) == as_word(node)) return true;
    return false;
}

enum { MOVE_NONE, MOVE_NODE, MOVE_SLOT };

// How an entry's name follows the change: names listed to dyadic ⎕CS are
// linked instead; a name that names a namespace stays that namespace's name;
// only system variables of the namespace block (not ⎕DMX) belong to a
// namespace.
static int move_kind(pocket* node, word listed) {
    if (in_name_list(listed, node)) return MOVE_NONE;
    unsigned c = sn_class(node);
    if (c == NC_SYSTEM) {
        int id = int(sn_sysvar_id(node));
        return sysvar_home(id) == 2 && id != SV_DMX ? MOVE_SLOT : MOVE_NONE;
    }
    if (c == NC_NAMESPACE || c == NC_SPACE_LIKE) {
        pocket* ns = space_of_ref(sn_value(node));
        if (ns && pword(ns, NS_NAME) == as_word(node)) return MOVE_NONE;
    }
    return MOVE_NODE;
}

// Entry j of F's frames (in the order of function_local_frames).
static word* nth_local_entry(pocket* f, uint64_t j, pocket** frame, uint64_t* k) {
    pocket* fr[LOCAL_FRAMES_MAX];
    int m = function_local_frames(f, fr);
    for (int i = 0; i < m; i++) {
        uint64_t n = frame_count(fr[i]);
        if (j < n) {
            *frame = fr[i];
            *k = j;
            return local_entry(fr[i], j);
        }
        j -= n;
    }
    return nullptr;
}

// The function F keeps its change until it ends: a space frame with the
// namespace F runs in goes under F's localisation frames, where the return
// pops it.
static void protect_function_space(pocket* f) {
    pocket* above = f;
    for (pocket* b = frame_link(f); b && frame_class_of(b) == FC_LOCALS; b = frame_link(b)) above = b;
    // a niladic call keeps its caller's registers in an evaluation frame
    // under those, which the return discards before it pops a space frame
    pocket* fn = is_pocket_word(pword(f, CF_FUNCTION)) ? as_pocket(pword(f, CF_FUNCTION)) : nullptr;
    if (fn && is_function_record(fn) && !(record_header_flags(fn) & HF_RIGHT) && frame_link(above) &&
        frame_class_of(frame_link(above)) == FC_EVAL)
        above = frame_link(above);
    pocket* below = frame_link(above);
    if (below && frame_class_of(below) == FC_MISC && frame_kind(below) == MK_SPACE) return;
    temps_node hf, ha;
    temps_push(&hf, f);
    f->ref_count++;
    temps_push(&ha, above);
    above->ref_count++;
    pocket* s = new_slots_frame(MK_SPACE, 2, 2);
    f = as_pocket(hf.pocket);
    above = as_pocket(ha.pocket);
    word* pl = frame_payload(s);
    pl[0] = pword(f, CF_SPACE);
    pl[1] = pword(f, CF_CURRENT_OBJECT);
    if (is_pocket_word(pl[0])) as_pocket(pl[0])->ref_count++;
    if (is_pocket_word(pl[1])) as_pocket(pl[1])->ref_count++;
    // linked under above: its link's count now belongs to the new frame's link
    pword(s, 3) = pword(above, 3);
    pword(above, 3) = as_word(s);
    si_frame_count++;
    si_reshaped();
    above->ref_count--;
    f->ref_count--;
    temps_pop(&ha);
    temps_pop(&hf);
}

// A :For of the function assigns its control names through its records:
// a name moved to the new namespace is the one they assign from now on
// (nothing allocates; the old node stays in its tree).
static void control_names_follow(pocket* f, word old_node, word new_node) {
    auto follow = [&](word* slot) {
        if (*slot != old_node) return;
        add_ref(as_pocket(new_node));
        as_pocket(old_node)->ref_count--;
        *slot = new_node;
    };
    for (word r = pword(f, CF_WORD4); is_pocket_word(r); r = pword(as_pocket(r), 3)) {
        word* p = frame_payload(as_pocket(r));
        if ((p[SR_OPENER] != KW_IN && p[SR_OPENER] != KW_INEACH) || !is_pocket_word(p[SR_NAMES])) continue;
        pocket* names = as_pocket(p[SR_NAMES]);
        if (pocket_kind_of(names) == KIND_TREE_NODE) {
            follow(&p[SR_NAMES]);
        } else if (pocket_kind_of(names) == KIND_NESTED_ARRAY && names->ref_count == 1) {
            word* d = static_cast<word*>(pocket_data(names));
            for (uint64_t i = 0, m = pocket_element_count(names); i < m; i++) follow(&d[i]);
        }
    }
}

// Moves F's localised names into the (new) current namespace. Every
// allocation (the space frame, the new nodes, a private system-variable
// block) is made before the first name moves, so an error leaves F's names
// where they were; the moves themselves allocate nothing.
static void relocate_function_locals(pocket* f, temps_node* listed) {
    temps_node hf, ht;
    temps_push(&hf, add_ref(f));
    temps_push(&ht, nullptr);
    protect_function_space(as_pocket(hf.pocket));
    drop_duplicate_locals(&hf);

    pocket* fr[LOCAL_FRAMES_MAX];
    int m = function_local_frames(as_pocket(hf.pocket), fr);
    uint64_t n = 0, reserve = 6;
    bool slots = false;
    for (int i = 0; i < m; i++)
        for (uint64_t k = 0; k < frame_count(fr[i]); k++, n++) {
            word* e = local_entry(fr[i], k);
            if (!e[0]) continue;
            int how = move_kind(as_pocket(e[0]), listed->pocket);
            if (how == MOVE_NODE) reserve += pocket_block_words(as_pocket(e[0]));
            if (how == MOVE_SLOT) slots = true;
        }
    if (slots && is_pocket_word(root_slot(RS_SYSVAR_RECORD)))
        reserve += pocket_block_words(as_pocket(root_slot(RS_SYSVAR_RECORD)));
    // the targets of the moves, counted, in entry order
    pocket* targets = pocket_alloc(ET_NESTED, 1, n);
    memset(pocket_data(targets), 0, (n ? n : 1) * sizeof(word));
    ht.pocket = as_word(targets);
    heap_free_block(getspace(reserve));
    if (slots) sysvar_block_own();
    for (uint64_t j = 0; j < n; j++) {
        pocket* frame;
        uint64_t k;
        word* e = nth_local_entry(as_pocket(hf.pocket), j, &frame, &k);
        if (!e || !e[0] || move_kind(as_pocket(e[0]), listed->pocket) != MOVE_NODE) continue;
        pocket* n2 = lookup_node_name(new_symbol_node, as_pocket(e[0]));
        e = nth_local_entry(as_pocket(hf.pocket), j, &frame, &k);
        if (!n2 || as_word(n2) == e[0]) continue;
        static_cast<word*>(pocket_data(as_pocket(ht.pocket)))[j] = as_word(add_ref(n2));
    }

    // From here nothing allocates until every name has moved.
    pocket* from = space_of_ref(pword(as_pocket(hf.pocket), CF_SPACE));
    word old_block = from ? pword(from, NS_SYSVARS) : 0;
    word new_block = root_slot(RS_SYSVAR_RECORD);
    word* t = static_cast<word*>(pocket_data(as_pocket(ht.pocket)));
    for (uint64_t j = 0; j < n; j++) {
        pocket* frame;
        uint64_t k;
        word* e = nth_local_entry(as_pocket(hf.pocket), j, &frame, &k);
        if (!e || !e[0]) continue;
        if (is_pocket_word(t[j])) {
            // the list takes over the old node's count from the entry
            word moved = t[j];
            t[j] = move_local_entry(frame, k, as_pocket(moved));
            control_names_follow(as_pocket(hf.pocket), t[j], moved);
            continue;
        }
        if (move_kind(as_pocket(e[0]), listed->pocket) != MOVE_SLOT) continue;
        if (!is_pocket_word(old_block) || !is_pocket_word(new_block) || old_block == new_block) continue;
        word* new_slot = sysvar_slot_quiet(int(sn_sysvar_id(as_pocket(e[0]))));
        word* base = static_cast<word*>(pocket_data(as_pocket(new_block)));
        uint64_t items = pocket_shape(as_pocket(new_block))[0];
        if (!new_slot || new_slot < base || uint64_t(new_slot - base) >= items) continue;
        uint64_t item = uint64_t(new_slot - base);
        if (item >= pocket_shape(as_pocket(old_block))[0]) continue;
        move_local_slot(frame, k, static_cast<word*>(pocket_data(as_pocket(old_block))) + item, new_slot);
    }
    pocket* g = as_pocket(hf.pocket);
    store_counted(&pword(g, CF_SPACE), root_slot(RS_CURRENT_SPACE));
    store_counted(&pword(g, CF_CURRENT_OBJECT), root_slot(RS_PENDING_INSTANCE));
    temps_pop(&ht);
    release_word(ht.pocket);
    temps_pop(&hf);
    release_word(hf.pocket);
}

// The current namespace has changed: the innermost defined function takes
// the change with it. A space frame met first (⍎, a namespace-qualified
// call) undoes the change before that function goes on, so nothing moves.
static void carry_space_change(temps_node* listed) {
    for (pocket* f = frame_link(si_top()); f; f = frame_link(f)) {
        unsigned c = frame_class_of(f), k = frame_kind(f);
        if (c == FC_CONTEXT && (k == CK_PENDENT || k == CK_SUSPENDED)) {
            relocate_function_locals(f, listed);
            return;
        }
        if (c != FC_MISC) continue;
        if (k == MK_DFN) signal_error(ERR_NONCE, 0, 0, SRC, 712);
        if (k == MK_SPACE || k == MK_CS_WALK_END) return;
    }
}

static void cs_common(bool has_left) {
    bool wanted = result_used();
    temps_node result, listed;
    temps_push(&result, wanted ? current_space_path() : nullptr);
    temps_push(&listed, nullptr);
    pocket* f = innermost_function_frame(si_top());
    if (has_left && !f) signal_error(ERR_DOMAIN, 0, 0, SRC, 643);
    // ⍎ restores its caller's namespace when it ends: links made under it
    // would outlive the change
    for (pocket* g = si_top(); has_left && g != f; g = frame_link(g))
        if (frame_class_of(g) == FC_CONTEXT && frame_kind(g) == CK_EXECUTE)
            signal_error(ERR_DOMAIN, 0, 0, SRC, 1194);
    if (has_left) {
        // the names are resolved in the namespace being left
        temps_node right;
        temps_push(&right, nullptr);
        right.pocket = Rarg.pocket;
        right.accessor = Rarg.accessor;
        Rarg.pocket = Larg.pocket;
        Rarg.accessor = Larg.accessor;
        Larg.pocket = Larg.accessor = 0;
        resolve_name_list(nullptr);
        listed.pocket = Rarg.pocket;
        Rarg.pocket = right.pocket;
        Rarg.accessor = right.accessor;
        right.pocket = right.accessor = 0;
        temps_pop(&right);
    }
    // the frame and the path's walk allocate: the namespace left is held where the compactor sees it
    temps_node before;
    temps_push(&before, add_ref(current_space()));
    push_space_frame();
    if (is_pocket_word(Rarg.pocket) &&
        (pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_INTERP_RECORD ||
         pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_PLACEHOLDER)) {
        pocket* ns = space_of_ref(Rarg.pocket);
        if (!ns || !is_namespace_pocket(ns) || (ns_flags(ns) & (NSF_UNATTACHED | NSF_NULL)))
            signal_error(ERR_DOMAIN, 0, 0, SRC, 656);
        set_current_space(as_word(ns));
    } else {
        char32_t text[PATH_TEXT_MAX];
        if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SRC, 1536);
        uint64_t n = path_text_of(as_pocket(Rarg.pocket), text, PATH_TEXT_MAX);
        if (walk_path_text(text, n, 1, 0, nullptr, nullptr) < 0) signal_error(ERR_VALUE, 0, 0, SRC, 672);
    }
    bool same = current_space() == as_pocket(before.pocket);
    temps_pop(&before);
    release_slot(&before.pocket);
    if (same) {
        pop_space_frame();
    } else {
        // the function's names follow; until they have, an error lets the
        // frame restore the namespace they are in
        carry_space_change(&listed);
        // the change stays: the frame goes without restoring
        word s = as_word(si_unlink_top());
        _relpref(&s);
        if (has_left) link_listed_names(&listed);
    }
    release_register(Rarg);
    release_register(Rslt);
    temps_pop(&listed);
    release_slot(&listed.pocket);
    Rslt.pocket = result.pocket;
    temps_pop(&result);
}

void cs_change_space(word ns) {
    if (as_pocket(ns) == current_space()) return;
    // the frame may move both
    temps_node target, listed;
    temps_push(&target, add_ref(as_pocket(ns)));
    temps_push(&listed, nullptr);
    push_space_frame();
    set_current_space(target.pocket);
    carry_space_change(&listed);
    word s = as_word(si_unlink_top());
    _relpref(&s);
    temps_pop(&listed);
    temps_pop(&target);
    release_word(target.pocket);
}

void quad_cs_monadic() { cs_common(false); }
void quad_cs_dyadic() { cs_common(true); }
