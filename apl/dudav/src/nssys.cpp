// The namespace system functions ⎕NS ⎕CS ⎕EXPORT ⎕DF, copying names between
// namespaces, and the services the workspace commands use around namespaces.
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
#include "sysvars.h"

static const char SRC[] = "space.c";

uint32_t (*external_call_state_hook)() = nullptr;

// Bit s of entry t: a name of class s may be copied over a name of class t.
static const uint16_t name_class_compatibility[16] = {65535, 0,   516, 152, 152, 0, 0, 152,
                                                      516,   516, 516, 0,   0,   0, 16384, 516};

// A shy result: a system function applied at its statement's end, with
// nothing to use its value, leaves none.
static bool result_used() { return !statement_end_reached || result_expected_saved; }

static void set_result(pocket* v) {
    release_register(Rslt);
    Rslt.pocket = as_word(v);
}

static void check_defined(pocket* node) {
    node = follow_links(node);
    if (sn_class(node) == NC_UNDEFINED) signal_error(ERR_VALUE, 0, 0, SRC, 605);
    word v = sn_value(node);
    pocket* ns = (sn_class(node) == NC_NAMESPACE) ? space_of_ref(v) : nullptr;
    if (ns && is_pocket_word(pword(ns, NS_GUI))) signal_error(ERR_NONCE, 0, 0, SRC, 609);
}

static pocket* clone_space(word source, pocket* name_node);

// A namespace the source namespace owns (not a reference to another one,
// such as # or a sibling): a copy of the source copies it too.
static bool owned_by(pocket* child, pocket* owner) {
    return owner && space_parent(child) == owner;
}

// Fixes a defined function anew in the current namespace from its lines;
// the registers the caller uses are kept.
static void refix_here(pocket* record) {
    temps_node hr, hrarg, hrslt, hlines;
    temps_push(&hr, add_ref(record));
    temps_push(&hrarg, nullptr);
    temps_push(&hrslt, nullptr);
    hrarg.pocket = Rarg.pocket;
    hrarg.accessor = Rarg.accessor;
    Rarg.pocket = Rarg.accessor = 0;
    hrslt.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    unsigned n = body_line_count(record_body(record));
    pocket* lines = pocket_alloc(ET_NESTED, 1, n);
    memset(pocket_data(lines), 0, (n ? n : 1) * sizeof(word));
    temps_push(&hlines, lines);
    for (unsigned k = 0; k < n; k++) {
        pocket* t = body_line_text(as_pocket(hr.pocket), k);
        static_cast<word*>(pocket_data(as_pocket(hlines.pocket)))[k] = as_word(t);
    }
    temps_pop(&hlines);
    Rarg.pocket = hlines.pocket;
    uint8_t wanted = result_expected;
    result_expected = 0;
    fx_fix_and_bind(nullptr, DEFN_STATE_QUAD_FX);
    result_expected = wanted;
    release_register(Rarg);
    release_register(Rslt);
    Rarg.pocket = hrarg.pocket;
    Rarg.accessor = hrarg.accessor;
    Rslt.pocket = hrslt.pocket;
    hrarg.pocket = hrarg.accessor = hrslt.pocket = 0;
    temps_pop(&hrslt);
    temps_pop(&hrarg);
    temps_pop(&hr);
    release_word(hr.pocket);
}

void copy_name_into_space(pocket* source, int mode) {
    source = follow_links(source);
    if (!is_pocket_word(sn_value(source))) signal_error(ERR_VALUE, 0, 0, SRC, 354);
    temps_node hs;
    temps_push(&hs, source);
    source->ref_count++;
    pocket* target = lookup_node_name(new_symbol_node, source);
    source = as_pocket(hs.pocket);
    if (target != source) {
        unsigned sc = sn_class(source), tc = sn_class(target);
        if (!(name_class_compatibility[tc] & (1u << sc))) signal_error(ERR_DOMAIN, 0, 0, SRC, 379);
        word v = sn_value(source);
        pocket* ns = sc == NC_NAMESPACE ? space_of_ref(v) : nullptr;
        if (ns && !(ns_flags(ns) & (NSF_UNATTACHED | NSF_NULL)) && mode == 0 &&
            owned_by(ns, node_owner_space(source))) {
            // a namespace of its own: the copy is a new one named by the target
            temps_node ht;
            temps_push(&ht, add_ref(target));
            release_slot(&sn_value(target));
            sn_set_class(target, NC_UNDEFINED);
            pocket* copy = clone_space(sn_value(as_pocket(hs.pocket)), as_pocket(ht.pocket));
            release_word(as_word(copy));
            temps_pop(&ht);
            release_word(ht.pocket);
            source = as_pocket(hs.pocket);
            source->ref_count--;
            temps_pop(&hs);
            return;
        }
        if (mode == 0 && (sc == NC_FUNCTION || sc == NC_OPERATOR) && is_pocket_word(v) &&
            is_function_record(as_pocket(v)) && !(as_pocket(v)->flags & FR_NO_DISPLAY) &&
            function_value_node(as_pocket(v)) == source) {
            // a defined function's names belong to the namespace it was fixed
            // in: the copy is fixed again from its text in this one
            refix_here(as_pocket(v));
            source = as_pocket(hs.pocket);
            source->ref_count--;
            temps_pop(&hs);
            return;
        }
        if (is_pocket_word(v)) as_pocket(v)->ref_count++;
        release_slot(&sn_value(target));
        sn_set_class(target, NC_UNDEFINED);
        sn_value(target) = v;
        sn_set_class(target, sc == NC_LABEL ? NC_VARIABLE : sc);
    }
    source->ref_count--;
    temps_pop(&hs);
}

// ---- copies of a namespace ----
// The names of the current namespace's tree, counted, in a nested vector
// (held by the caller).
static pocket* current_space_nodes() {
    uint64_t n = symtree_node_count(nullptr);
    pocket* list = pocket_alloc(ET_NESTED, 1, n);
    word* d = static_cast<word*>(pocket_data(list));
    memset(d, 0, (n ? n : 1) * sizeof(word));
    uint64_t k = 0;
    for (pocket* x = symtree_next(nullptr); x && k < n; x = symtree_next(x)) d[k++] = as_word(add_ref(x));
    return list;
}

// Copies every defined name of namespace source into the current one
// (mode 0: namespaces it owns are copied, values are shared).
static void copy_space_names(const word* source) {
    push_space_frame();
    set_current_space(*source);   // read after the frame's allocation
    temps_node hl;
    temps_push(&hl, current_space_nodes());
    pop_space_frame();
    uint64_t n = pocket_shape(as_pocket(hl.pocket))[0];
    for (uint64_t k = 0; k < n; k++) {
        pocket* x = as_pocket(static_cast<word*>(pocket_data(as_pocket(hl.pocket)))[k]);
        unsigned c = sn_class(x);
        if (c == NC_UNDEFINED || c == NC_SYSTEM || !is_pocket_word(sn_value(x))) continue;
        copy_name_into_space(x, 0);
    }
    temps_pop(&hl);
    release_word(hl.pocket);
}

// Target takes source's system variables (⎕IO ⎕ML ... of the copied space).
static void take_system_variables(pocket* target, pocket* source) {
    word vars = pword(source, NS_SYSVARS);
    if (!is_pocket_word(vars) || pword(target, NS_SYSVARS) == vars) return;
    word old = pword(target, NS_SYSVARS);
    pword(target, NS_SYSVARS) = as_word(add_ref(as_pocket(vars)));
    if (root_slot(RS_CURRENT_SPACE) == as_word(target)) {
        // the current record is the target's: it follows
        add_ref(as_pocket(vars));
        word was = root_slot(RS_SYSVAR_RECORD);
        root_slot(RS_SYSVAR_RECORD) = vars;
        release_word(was);
    }
    release_word(old);
}

// A new namespace under the current one, named by name_node (or unnamed),
// holding a copy of source's names, its system variables and display form.
// Counted for the caller.
static pocket* clone_space(word source, pocket* name_node) {
    temps_node hs, hn;
    temps_push(&hs, add_ref(space_of_ref(source)));
    pocket* ns = new_namespace(name_node);
    temps_push(&hn, ns);
    take_system_variables(as_pocket(hn.pocket), as_pocket(hs.pocket));
    word df = pword(as_pocket(hs.pocket), NS_DISPLAY);
    if (is_pocket_word(df)) pword(as_pocket(hn.pocket), NS_DISPLAY) = as_word(add_ref(as_pocket(df)));
    push_space_frame();
    set_current_space(hn.pocket);
    copy_space_names(&hs.pocket);
    pop_space_frame();
    temps_pop(&hn);
    temps_pop(&hs);
    release_word(hs.pocket);
    return as_pocket(hn.pocket);
}

// ⎕NS with a namespace: an unnamed copy, or with a name, the names copied
// into the namespace of that name (made when missing).
static void ns_clone(bool has_left) {
    bool wanted = result_used();
    push_space_frame();
    if (!has_left) {
        pocket* copy = clone_space(Rarg.pocket, nullptr);
        release_register(Rarg);
        set_result(copy);
        pop_space_frame();
        return;
    }
    char32_t text[PATH_TEXT_MAX];
    pocket* l = as_pocket(Larg.pocket);
    if (!is_simple_char_array(l)) signal_error(ERR_DOMAIN, 0, 0, SRC, 472);
    uint64_t n = path_text_of(l, text, PATH_TEXT_MAX);
    temps_node start;
    temps_push(&start, add_ref(current_space()));
    if (walk_path_text(text, n, 1, 0, nullptr, nullptr) >= 0) {
        // an existing namespace takes the names and the system variables
        take_system_variables(current_space(), space_of_ref(Rarg.pocket));
        copy_space_names(&Rarg.pocket);
    } else {
        set_current_space(start.pocket);
        const char32_t* last = nullptr;
        uint64_t last_n = 0;
        if (walk_path_text(text, n, 0, 1, &last, &last_n) < 0) signal_error(ERR_DOMAIN, 0, 0, SRC, 472);
        pocket* node = nullptr;
        if (resolve_path_element(last, last_n, 1, &node) != PE_NODE) signal_error(ERR_DOMAIN, 0, 0, SRC, 259);
        unsigned c = sn_class(follow_links(node));
        if (c != NC_UNDEFINED && c != NC_NAMESPACE) signal_error(ERR_DOMAIN, 0, 0, SRC, 259);
        temps_node hnode;
        temps_push(&hnode, add_ref(node));
        release_slot(&sn_value(as_pocket(hnode.pocket)));
        sn_set_class(as_pocket(hnode.pocket), NC_UNDEFINED);
        pocket* copy = clone_space(Rarg.pocket, as_pocket(hnode.pocket));
        temps_node hc;
        temps_push(&hc, copy);
        set_current_space(hc.pocket);
        temps_pop(&hc);
        release_word(hc.pocket);
        temps_pop(&hnode);
        release_word(hnode.pocket);
    }
    release_register(Rarg);
    if (wanted) set_result(current_space_path());
    temps_pop(&start);
    release_word(start.pocket);
    pop_space_frame();
}

// ---- ⎕NS ----
static void ns_common(bool has_left) {
    if (is_pocket_word(Rarg.pocket) && is_space_value(Rarg.pocket)) {
        pocket* ns = space_of_ref(Rarg.pocket);
        if (ns && (ns_flags(ns) & NSF_NULL)) signal_error(ERR_DOMAIN, 0, 0, SRC, 433);
        if (ns && (ns_flags(ns) & (NSF_ROOT | NSF_SESSION))) signal_error(ERR_DOMAIN, 0, 0, SRC, 436);
        // a GUI object's copy is made by the GUI layer, which this build has not
        if (ns && is_pocket_word(pword(ns, NS_GUI))) signal_error(ERR_NONCE, 0, 0, SRC, 518);
        ns_clone(has_left);
        return;
    }
    bool wanted = result_used();
    push_space_frame();
    resolve_name_list(check_defined);
    if (has_left) {
        char32_t text[PATH_TEXT_MAX];
        pocket* l = as_pocket(Larg.pocket);
        if (!is_simple_char_array(l)) signal_error(ERR_DOMAIN, 0, 0, SRC, 567);
        uint64_t n = path_text_of(l, text, PATH_TEXT_MAX);
        if (walk_path_text(text, n, 1, 1, nullptr, nullptr) < 0) signal_error(ERR_DOMAIN, 0, 0, SRC, 567);
    } else {
        pocket* ns = new_namespace(nullptr);
        temps_node h;
        temps_push(&h, ns);
        set_current_space(as_word(ns));
        temps_pop(&h);
        release_word(as_word(ns));
    }
    pocket* list = as_pocket(Rarg.pocket);
    uint64_t count = name_list_count(list);
    for (uint64_t k = 0; k < count; k++) {
        list = as_pocket(Rarg.pocket);
        copy_name_into_space(as_pocket(pword(list, 3 + k)), 0);
    }
    release_register(Rarg);
    if (has_left) {
        if (wanted) set_result(current_space_path());
    } else {
        set_result(add_ref(current_space()));
    }
    pop_space_frame();
}

void quad_ns_monadic() { ns_common(false); }
void quad_ns_dyadic() { ns_common(true); }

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
        pocket* a = as_pocket(pword(as_pocket(list->pocket), 3 + k));
        pocket* b = lookup_node_name(new_symbol_node, a);
        a = as_pocket(pword(as_pocket(list->pocket), 3 + k));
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

// cell := v, counted; the old value released after.
static void store_counted(word* cell, word v) {
    if (is_pocket_word(v)) as_pocket(v)->ref_count++;
    word old = *cell;
    *cell = v;
    release_word(old);
}

static bool in_name_list(word list, pocket* node) {
    if (!is_pocket_word(list)) return false;
    pocket* l = as_pocket(list);
    uint64_t n = name_list_count(l);
    uint64_t room = pocket_block_words(l) - 3;
    if (n > room) n = room;
    for (uint64_t k = 0; k < n; k++)
        if (pword(l, 3 + k) == as_word(node)) return true;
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
    above->ref_count--;
    f->ref_count--;
    temps_pop(&ha);
    temps_pop(&hf);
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
            t[j] = move_local_entry(frame, k, as_pocket(t[j]));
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
    pocket* before = current_space();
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
    if (current_space() == before) {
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

void quad_cs_monadic() { cs_common(false); }
void quad_cs_dyadic() { cs_common(true); }

// ---- ⎕EXPORT ----
constexpr uint64_t EXPORT_SHIFT = 22;

// Item k of a simple numeric array as a whole number; false when it is none.
static bool fetch_integer_item(pocket* a, uint64_t k, int64_t* out) {
    const void* d = pocket_data(a);
    switch (pocket_type(a)) {
        case ET_BOOLEAN: *out = (static_cast<const uint8_t*>(d)[k / 8] >> (7 - k % 8)) & 1; return true;
        case ET_INT8: *out = static_cast<const int8_t*>(d)[k]; return true;
        case ET_INT16: *out = static_cast<const int16_t*>(d)[k]; return true;
        case ET_INT32: *out = static_cast<const int32_t*>(d)[k]; return true;
        case ET_INT64: *out = static_cast<const int64_t*>(d)[k]; return true;
        case ET_FLOAT64: {
            double x = static_cast<const double*>(d)[k];
            if (x != x || x < -1e15 || x > 1e15 || x != double(int64_t(x))) return false;
            *out = int64_t(x);
            return true;
        }
        default: return false;
    }
}

static pocket* exportable(pocket* node) {
    node = follow_links(node);
    return defined_function_of(sn_value(node));
}

static void export_common(bool has_left) {
    bool wanted = !has_left || result_used();
    uint64_t settings_n = 0;
    if (has_left) {
        pocket* l = as_pocket(Larg.pocket);
        if (pocket_rank(l) > 1) signal_error(ERR_RANK, 0, 0, SRC, 3555);
        settings_n = array_element_count(l);
    }
    resolve_name_list(nullptr);
    uint64_t count = name_list_count(as_pocket(Rarg.pocket));
    if (has_left) {
        if (settings_n != 1 && settings_n != count) signal_error(ERR_LENGTH, 0, 0, SRC, 3557);
        for (uint64_t k = 0; k < count; k++) {
            pocket* fn = exportable(as_pocket(pword(as_pocket(Rarg.pocket), 3 + k)));
            if (!fn) continue;
            int64_t v = 0;
            if (!fetch_integer_item(as_pocket(Larg.pocket), settings_n == 1 ? 0 : k, &v))
                signal_error(ERR_DOMAIN, 0, 0, SRC, 3557);
            fn->flags = (fn->flags & ~(uint64_t(3) << EXPORT_SHIFT)) | (uint64_t(v & 3) << EXPORT_SHIFT);
        }
    }
    if (wanted) {
        pocket* r = pocket_alloc(ET_INT8, 1, count);
        int8_t* d = static_cast<int8_t*>(pocket_data(r));
        for (uint64_t k = 0; k < count; k++) {
            pocket* fn = exportable(as_pocket(pword(as_pocket(Rarg.pocket), 3 + k)));
            d[k] = fn ? int8_t((fn->flags >> EXPORT_SHIFT) & 3) : 0;
        }
        set_result(r);
    }
    release_register(Rarg);
}

void quad_export_monadic() { export_common(false); }
void quad_export_dyadic() { export_common(true); }

// ---- ⎕DF ----
void quad_df_dyadic() { signal_error(ERR_NONCE, 0, 0, SRC, 4055); }

void quad_df_monadic() {
    bool wanted = result_used();
    pocket* cur = current_space();
    word old = pword(cur, NS_DISPLAY);
    bool remove = is_null_space(Rarg.pocket);
    if (!remove && (!is_pocket_word(Rarg.pocket) || !is_simple_char_array(as_pocket(Rarg.pocket))))
        signal_error(ERR_DOMAIN, 0, 0, SRC, 4064);
    temps_node previous;
    temps_push(&previous, is_pocket_word(old) ? as_pocket(old) : nullptr);
    pword(cur, NS_DISPLAY) = remove ? 0 : as_word(add_ref(as_pocket(Rarg.pocket)));
    release_register(Rarg);
    if (wanted) {
        if (is_pocket_word(previous.pocket)) {
            set_result(as_pocket(previous.pocket));   // the cell's count moves to the result
            previous.pocket = 0;
        } else {
            // no display form: the null object
            pocket* null_ns = new_namespace(nullptr);
            ns_flags(null_ns) |= NSF_NULL | NSF_UNATTACHED;
            set_result(null_ns);
        }
    }
    release_slot(&previous.pocket);
    temps_pop(&previous);
}

// ---- services of the workspace commands ----
bool syscmd_si_check() {
    pocket* se = session_namespace();
    if (!se) return false;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        uint64_t n = pocket_block_words(f);
        for (uint64_t i = 4; i < n; i++) {
            word w = pword(f, i);
            if (!is_pocket_word(w)) continue;
            if (w == as_word(se) || w == pword(se, NS_OWN_REF)) return true;
        }
    }
    return false;
}

uint32_t syscmd_refusal(const char16_t* command, int print) {
    uint32_t flags = external_call_state_hook ? external_call_state_hook() : 0;
    if (flags == 0x80000000u && !hosted_without_session) flags = 0;
    if (!print || !flags) return flags;
    struct reason { uint32_t mask; const char16_t* text; };
    static const reason reasons[] = {
        {0xF, u"with external call on the stack."},
        {0x10, u"when called out to .NET."},
        {0x80000000u, u"with attachments to external threads."},
        {0x20, u"when the interpreter has called back into APL code"},
    };
    for (const reason& r : reasons) {
        if (!(flags & r.mask)) continue;
        char16_t line[256];
        uint64_t n = 0;
        for (const char16_t* s = u"Can't "; *s; s++) line[n++] = *s;
        for (const char16_t* s = command; *s && n < 120; s++) line[n++] = *s;
        line[n++] = u' ';
        for (const char16_t* s = r.text; *s && n < 250; s++) line[n++] = *s;
        line[n++] = u'\n';
        line[n] = 0;
        host_output_counted(line, ET_WCHAR16, n);
    }
    return flags;
}
