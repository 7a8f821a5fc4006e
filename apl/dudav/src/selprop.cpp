// Selective assignment to a property: its value read once through get into a
// holder the selection acts on, the places reached stored back through set.
#include <cstring>
#include "arrutil.h"
#include "callline.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "heap.h"
#include "index.h"
#include "indexassign.h"
#include "match.h"
#include "names.h"
#include "nspath.h"
#include "oo.h"
#include "op.h"
#include "root.h"
#include "selassign.h"
#include "selmember.h"
#include "selprop.h"
#include "si.h"
#include "structural.h"
#include "tokens.h"
#include "util.h"
#include "wrapcall.h"

extern uint64_t statement_list_first;
extern unsigned ctl_depth;
void walk_place_save(word* four);
void walk_place_restore(const word* four);
bool oo_has_base_levels(pocket* space);

namespace {

const char* const SOURCE = "selprop";
// The holder's name: this prefix, then the property's name. No user writes it.
const char16_t PREFIX[] = u"⍙⍙SA";
constexpr unsigned PREFIX_LENGTH = 4;
// A keyed property's holder keeps its keys beside it, under this letter in
// place of the prefix's last.
constexpr char16_t KEYS_LETTER = u'K';
constexpr unsigned MAX_NAME = 256;


int64_t property_kind(pocket* node) { return (oo_first_int(oo_property_entry_item(node, 3)) >> 24) & 3; }

// The node's name into buf (wide); its length.
uint64_t name_of(pocket* node, char16_t* buf, uint64_t room) {
    bool wide = node->flags & SN_WIDE;
    const char16_t* t = sn_name(node);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(t);
    uint64_t n = 0;
    for (; wide ? t[n] : b[n]; n++) {
        if (n == room) signal_error(ERR_NONCE, 0, 0, SOURCE, 1);
        buf[n] = wide ? t[n] : char16_t(b[n]);
    }
    return n;
}

// The node of the name in the tree of the node's own level: the holder
// lives beside its property, where a same-named property of another level
// cannot meet it. Created when missing.
pocket* beside(pocket* node, const char16_t* text, uint64_t n, bool create) {
    pocket* space = node_owner_space(node);
    if (!space) system_error(11);
    pocket* cls = oo_node_level_class(node);
    pocket* tree = cls ? oo_level_tree(space, cls) : nullptr;
    if (!tree) {
        word header = pword(space, NS_TREE);
        tree = is_pocket_word(header) ? as_pocket(header) : nullptr;
    }
    if (!create) return tree ? symbol_lookup_in_tree(tree, text, n, ET_WCHAR16, true) : nullptr;
    temps_node hs, ht, hold;
    temps_push(&hs, add_ref(space));
    temps_push(&ht, tree ? add_ref(tree) : nullptr);
    temps_push(&hold, nullptr);
    push_space_frame();
    set_current_space(hs.pocket);
    if (ht.pocket) {
        store_counted(&hold.pocket, root_slot(RS_CURRENT_TREE));
        store_counted(&root_slot(RS_CURRENT_TREE), ht.pocket);
    }
    pocket* slot = symbol_lookup(text, n, ET_WCHAR16, new_symbol_node, 0);
    if (ht.pocket) store_counted(&root_slot(RS_CURRENT_TREE), hold.pocket);
    pop_space_frame();
    temps_pop(&hold);
    temps_pop(&ht);
    temps_pop(&hs);
    release_word(hold.pocket);
    release_word(ht.pocket);
    release_word(hs.pocket);
    return slot;
}

// The evaluator's state in the middle of a line, kept across a call of APL
// code from here.
struct line_state_copy {
    uint8_t cells[sizeof evaluator_cells];
    uint8_t line[sizeof line_state];
    uint8_t statement, value_wanted, fn_value, deferred_items, fn_assigned, end_reached, moved, wanted;
    word token_offset;
    word place[4];
    uint64_t list_first;
    unsigned depth;
};

// Calls fn (an accessor wrapper of the property's class) with left and right
// (each counted, taken over) and returns its result (counted; 0 when none).
// An error it does not trap is the caller's, signalled again here, or, with
// failed, handed back there once the line's state is restored (result 0).
word call_accessor(word fn, word left, word right, int* failed = nullptr) {
    temps_node hf, hl, hr, sl, sr, ss, sp, sa;
    temps_push(&hf, as_pocket(fn));
    temps_push(&hl, as_pocket(left));
    temps_push(&hr, as_pocket(right));
    // the registers of the line, whose counts move here meanwhile
    temps_push(&sl, nullptr);
    temps_push(&sr, nullptr);
    temps_push(&ss, nullptr);
    temps_push(&sp, nullptr);
    temps_push(&sa, nullptr);
    sl.pocket = Larg.pocket;
    sr.pocket = Rarg.pocket;
    ss.pocket = Rslt.pocket;
    sp.pocket = PFUNCTION;
    sa.pocket = axis_register;
    word la = Larg.accessor, ra = Rarg.accessor, rsa = Rslt.accessor;
    Larg.pocket = Larg.accessor = Larg.cursor = 0;
    Rarg.pocket = Rarg.accessor = Rarg.cursor = 0;
    Rslt.pocket = Rslt.accessor = Rslt.cursor = 0;
    PFUNCTION = 0;
    axis_register = 0;
    line_state_copy keep;
    memcpy(keep.cells, evaluator_cells, sizeof keep.cells);
    memcpy(keep.line, line_state, sizeof keep.line);
    keep.statement = function_statement;
    keep.value_wanted = value_wanted_flag;
    keep.fn_value = function_value_flag;
    keep.deferred_items = deferred_items_flag;
    keep.fn_assigned = function_assigned_flag;
    keep.end_reached = statement_end_reached;
    keep.moved = walk_cursor_moved;
    keep.wanted = result_wanted;
    keep.token_offset = function_token_offset;
    walk_place_save(keep.place);
    keep.list_first = statement_list_first;
    keep.depth = ctl_depth;
    word target = selassi_target_offset;
    selassi_target_offset = 0;
    // the accessor's lines start as a line of their own
    evaluator_reset_flags();
    statement_end_reached = 0;
    function_assigned_flag = 0;

    Larg.pocket = take_slot(&hl.pocket);
    Rarg.pocket = take_slot(&hr.pocket);
    PFUNCTION = take_slot(&hf.pocket);
    calling_line_keep(TK_LEFT_ARROW);
    int64_t depth = si_frame_count;
    // as a transformation function of a search: an error the accessor does
    // not trap comes back here unreported, for the caller's traps to see
    int error = run_now_protected(CALLER_SEARCH);
    calling_line_check_kept(depth, error);
    if (error && failed) *failed = error;
    else if (error) {
        calling_line_restore(TK_LEFT_ARROW);
        selassi_target_offset = target;
        signal_uncaught_error(error, SOURCE, 2, true);
    }
    calling_line_restore(TK_LEFT_ARROW);
    word r = Rslt.pocket;
    Rslt.pocket = Rslt.accessor = Rslt.cursor = 0;
    if (error) release_slot(&r);
    release_register(Larg);
    release_register(Rarg);
    release_slot(&PFUNCTION);

    selassi_target_offset = target;
    memcpy(evaluator_cells, keep.cells, sizeof keep.cells);
    memcpy(line_state, keep.line, sizeof keep.line);
    function_statement = keep.statement;
    value_wanted_flag = keep.value_wanted;
    function_value_flag = keep.fn_value;
    deferred_items_flag = keep.deferred_items;
    function_assigned_flag = keep.fn_assigned;
    statement_end_reached = keep.end_reached;
    walk_cursor_moved = keep.moved;
    result_wanted = keep.wanted;
    function_token_offset = keep.token_offset;
    walk_place_restore(keep.place);
    statement_list_first = keep.list_first;
    ctl_depth = keep.depth;
    release_slot(&axis_register);
    axis_register = sa.pocket;
    PFUNCTION = sp.pocket;
    Rslt.pocket = ss.pocket;
    Rslt.accessor = rsa;
    Rarg.pocket = sr.pocket;
    Rarg.accessor = ra;
    Larg.pocket = sl.pocket;
    Larg.accessor = la;
    temps_pop(&sa);
    temps_pop(&sp);
    temps_pop(&ss);
    temps_pop(&sr);
    temps_pop(&sl);
    temps_pop(&hr);
    temps_pop(&hl);
    temps_pop(&hf);
    return r;
}

// The last release of a reference naming a holder empties the holder, on
// every road: the store, an error, an interrupt or a trap cutting the line
// back. The holder then goes from its tree with its last count.
int holder_finaliser(pocket* ref) {
    word n = pword(ref, REF_NAME);
    if (is_pocket_word(n) && pocket_kind_of(as_pocket(n)) == KIND_TREE_NODE && selprop_is_holder(as_pocket(n)))
        selprop_drop(as_pocket(n));
    return 0;
}

const bool finaliser_installed = (kind_release_rule[KIND_ASSIGN_REF].finaliser = holder_finaliser, true);

}  // namespace

word selprop_call_accessor(word fn, word left, word right, int* failed) { return call_accessor(fn, left, right, failed); }

word selprop_holder_guard(pocket* holder);

pocket* selprop_level_member(pocket* space, pocket* like) {
    if (!space || !is_namespace_pocket(space) || !is_instance_space(space)) return nullptr;
    char16_t name[MAX_NAME];
    bool wide = like->flags & SN_WIDE;
    const char16_t* t = sn_name(like);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(t);
    uint64_t n = 0;
    for (; wide ? t[n] : b[n]; n++) {
        if (n == MAX_NAME) return nullptr;
        name[n] = wide ? t[n] : char16_t(b[n]);
    }
    auto usable = [&](word tree) -> pocket* {
        if (!is_pocket_word(tree)) return nullptr;
        pocket* m = symbol_lookup_in_tree(as_pocket(tree), name, n, ET_WCHAR16, true);
        if (!m || m == like || !(m->flags & SN_PUBLIC)) return nullptr;
        return is_property_node(m) || (sn_class(m) == NC_VARIABLE && is_pocket_word(sn_value(m))) ? m : nullptr;
    };
    // most derived first; a private member of a base is no one else's
    if (oo_has_base_levels(space))
        for (pocket* l = oo_next_class_level(oo_first_level(space)); l; l = oo_next_class_level(oo_level_next(l)))
            if (pocket* m = usable(pword(l, LV_TREE))) return m;
    // a shared field or property lives in its class
    for (pocket* c = class_of_space(space); c; c = base_class_of(c))
        if (pocket* m = usable(pword(c, NS_TREE))) return m;
    return nullptr;
}

bool selprop_is_holder(pocket* node) {
    if (!(node->flags & SN_WIDE)) return false;
    const char16_t* t = sn_name(node);
    for (unsigned k = 0; k + 1 < PREFIX_LENGTH; k++)
        if (t[k] != PREFIX[k]) return false;
    if (t[PREFIX_LENGTH - 1] != PREFIX[PREFIX_LENGTH - 1] && t[PREFIX_LENGTH - 1] != KEYS_LETTER) return false;
    return t[PREFIX_LENGTH] != 0;
}

bool selprop_bracketed() {
    // a chain keeps the function register of its line in its frame's third slot
    bool chained = chain_frame_on_top();
    if (chained ? frame_payload(si_top())[2] == TK_AXIS : PFUNCTION == TK_AXIS) return true;
    // alone in parentheses, (n)[…]: the group's frame keeps the bracket
    return oo_bracket_group_on_top(chained);
}

bool selprop_target(pocket* node, bool bracketed) {
    if (!is_property_node(node)) return false;
    // a keyed property has no whole value to select in: it is read through brackets only
    int64_t kind = property_kind(node);
    if (kind == 2 && !bracketed) not_served_property();
    // the value is read through get (a keyed one's for the keys in its brackets)
    if (!is_pocket_word(oo_property_entry_item(node, kind == 2 ? 7 : 6))) signal_error(ERR_SYNTAX, 0, 0, "oo_props", 585);
    // numbered and keyed properties store the places reached through their bracket setter
    if (!is_pocket_word(oo_property_entry_item(node, kind == 0 ? 2 : 5))) signal_error(ERR_SYNTAX, 0, 0, "oo_core", 310);
    return true;
}

[[noreturn]] void not_served_property() { signal_error(ERR_NONCE, 0, 0, SOURCE, 0); }

pocket* selprop_holder(pocket* node) {
    char16_t name[PREFIX_LENGTH + MAX_NAME];
    memcpy(name, PREFIX, PREFIX_LENGTH * sizeof(char16_t));
    uint64_t n = PREFIX_LENGTH + name_of(node, name + PREFIX_LENGTH, MAX_NAME);
    bool keyed = property_kind(node) == 2;
    temps_node hn, hv, hk;
    temps_push(&hn, add_ref(node));
    temps_push(&hv, nullptr);
    temps_push(&hk, nullptr);
    if (keyed) {
        // the keys are the items of the target's own brackets
        bool in_chain = chain_frame_on_top();
        if (!selprop_bracketed()) not_served_property();
        hk.pocket = oo_keyed_selection_keys(in_chain, index_origin());
        if (!hk.pocket) not_served_property();
        // an elided item names no key a place could be set through
        pocket* mask = as_pocket(static_cast<const word*>(pocket_data(as_pocket(hk.pocket)))[1]);
        const uint8_t* bits = static_cast<const uint8_t*>(pocket_data(mask));
        for (uint64_t i = 0; i < pocket_element_count(mask); i++)
            if (!((bits[i / 8] << (i % 8)) & 0x80)) not_served_property();
    }
    // the whole value, once, through the reader get runs in (a keyed
    // property's, which checks that get's result fits the keys)
    pocket* p = as_pocket(hn.pocket);
    word reader = oo_property_entry_item(p, keyed ? 7 : 6);
    hv.pocket = call_accessor(as_word(add_ref(as_pocket(reader))), as_word(add_ref(node_owner_space(p))),
                              keyed ? as_word(add_ref(as_pocket(hk.pocket))) : as_word(add_ref(shared_empty_numeric())));
    if (!is_pocket_word(hv.pocket)) signal_error(ERR_VALUE, 0, 0, SOURCE, 3);
    pocket* slot = beside(as_pocket(hn.pocket), name, n, true);
    store_counted(&sn_value(slot), hv.pocket);
    sn_set_class(slot, NC_VARIABLE);
    if (keyed) {
        // the keys wait beside the holder for set
        temps_node hs;
        temps_push(&hs, add_ref(slot));
        name[PREFIX_LENGTH - 1] = KEYS_LETTER;
        pocket* ks = beside(as_pocket(hn.pocket), name, n, true);
        store_counted(&sn_value(ks), hk.pocket);
        sn_set_class(ks, NC_VARIABLE);
        temps_pop(&hs);
        slot = as_pocket(hs.pocket);
        slot->ref_count--;
    }
    temps_pop(&hk);
    temps_pop(&hv);
    temps_pop(&hn);
    release_word(hk.pocket);
    release_word(hv.pocket);
    as_pocket(hn.pocket)->ref_count--;  // name nodes belong to their namespace
    return slot;
}

pocket* selprop_new_holder(pocket* node, word value) {
    char16_t name[PREFIX_LENGTH + MAX_NAME];
    memcpy(name, PREFIX, PREFIX_LENGTH * sizeof(char16_t));
    temps_node hv;
    temps_push(&hv, as_pocket(value));
    uint64_t n = PREFIX_LENGTH + name_of(node, name + PREFIX_LENGTH, MAX_NAME);
    pocket* slot = beside(node, name, n, true);
    temps_pop(&hv);
    store_counted(&sn_value(slot), hv.pocket);
    release_word(hv.pocket);
    sn_set_class(slot, NC_VARIABLE);
    return slot;
}

pocket* selprop_property_of(pocket* holder) {
    pocket* p = selprop_holder_twin(holder);
    return p && is_property_node(p) ? p : nullptr;
}

pocket* selprop_holder_twin(pocket* holder) {
    if (sn_class(holder) != NC_VARIABLE || !(holder->flags & SN_WIDE)) return nullptr;
    const char16_t* t = sn_name(holder);
    for (unsigned k = 0; k < PREFIX_LENGTH; k++)
        if (t[k] != PREFIX[k]) return nullptr;
    uint64_t n = PREFIX_LENGTH;
    while (t[n]) n++;
    if (n == PREFIX_LENGTH) return nullptr;
    char16_t name[MAX_NAME];
    if (n - PREFIX_LENGTH > MAX_NAME) return nullptr;
    memcpy(name, t + PREFIX_LENGTH, (n - PREFIX_LENGTH) * sizeof(char16_t));
    // the property's name may be kept narrow
    pocket* p = beside(holder, name, n - PREFIX_LENGTH, false);
    if (!p) {
        bool narrow = true;
        uint8_t b[MAX_NAME];
        for (uint64_t k = 0; k < n - PREFIX_LENGTH; k++) {
            if (name[k] > 0xFF) narrow = false;
            b[k] = uint8_t(name[k]);
        }
        pocket* space = node_owner_space(holder);
        pocket* cls = oo_node_level_class(holder);
        pocket* tree = cls && space ? oo_level_tree(space, cls) : nullptr;
        if (!tree && space && is_pocket_word(pword(space, NS_TREE))) tree = as_pocket(pword(space, NS_TREE));
        if (narrow && tree) p = symbol_lookup_in_tree(tree, b, n - PREFIX_LENGTH, ET_WCHAR8, true);
    }
    return p;
}

namespace {

// The node keeping the keys of a keyed property's holder; nullptr when it
// has none. A plain search: it runs on error roads too.
pocket* keys_node_of(pocket* holder) {
    if (!(holder->flags & SN_WIDE)) return nullptr;
    const char16_t* t = sn_name(holder);
    if (t[PREFIX_LENGTH - 1] != PREFIX[PREFIX_LENGTH - 1]) return nullptr;
    char16_t name[PREFIX_LENGTH + MAX_NAME];
    uint64_t n = 0;
    for (; t[n]; n++) {
        if (n == PREFIX_LENGTH + MAX_NAME) return nullptr;
        name[n] = t[n];
    }
    name[PREFIX_LENGTH - 1] = KEYS_LETTER;
    return beside(holder, name, n, false);
}

// A reference that names the holder and nothing else: while it is held on
// the temporaries stack an error empties the holder when it releases it.
word holder_guard(pocket* holder) {
    temps_node hh;
    temps_push(&hh, add_ref(holder));
    word* b = getspace(REF_WORDS);
    b[1] = 1;
    b[2] = (b[2] & ~word(0xFFF)) | KIND_ASSIGN_REF;
    for (unsigned i = 3; i < REF_WORDS; i++) b[i] = 0;
    temps_pop(&hh);
    b[REF_NAME] = hh.pocket;  // its count moves in
    return word(b);
}

}  // namespace

word selprop_holder_guard(pocket* holder) { return holder_guard(holder); }

namespace {

uint64_t count_of(pocket* p) { return pocket_is_array(p) ? shape_product_checked(pocket_rank(p), p->w) : 1; }

// The positions (1-based, in ravel order) of the places the selection of
// the reference reaches at the property's own level, each once; fills
// (0) are left out. An int64 vector, counted.
void collect_one(int64_t x, int64_t* out, uint64_t* n, uint64_t room) {
    if (x <= 0) return;
    for (uint64_t j = 0; j < *n; j++)
        if (out[j] == x) return;
    if (*n < room) out[(*n)++] = x;
}

void collect(word w, int64_t* out, uint64_t* n, uint64_t room) {
    pocket* p = as_pocket(w);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        uint64_t k = count_of(p);
        for (uint64_t j = 0; j < k; j++) {
            word item = static_cast<const word*>(pocket_data(p))[j];
            pocket* q = as_pocket(item);
            if (pocket_kind_of(q) == KIND_NESTED_ARRAY) collect(item, out, n, room);  // a group of places
            else if (count_of(q)) collect_one(int64_t(index_element_value(q, 0)), out, n, room);
        }
        return;
    }
    uint64_t k = count_of(p);
    for (uint64_t j = 0; j < k; j++) collect_one(int64_t(index_element_value(p, j)), out, n, room);
}

}  // namespace

word selprop_places(word refw, uint64_t target_count) {
    temps_node hr, hv;
    temps_push(&hr, add_ref(as_pocket(refw)));
    temps_push(&hv, pocket_alloc(ET_INT64, 1, target_count ? target_count : 1));
    as_pocket(hv.pocket)->w[0] = 0;
    pocket* ref = as_pocket(hr.pocket);
    int64_t* out = static_cast<int64_t*>(pocket_data(as_pocket(hv.pocket)));
    uint64_t n = 0;
    word path = pword(ref, REF_PATH);
    if (is_pocket_word(path) && count_of(as_pocket(path)))
        collect_one(static_cast<const int64_t*>(pocket_data(as_pocket(path)))[0], out, &n, target_count);
    else if (is_pocket_word(pword(ref, REF_POSITIONS)))
        collect(pword(ref, REF_POSITIONS), out, &n, target_count);
    as_pocket(hv.pocket)->w[0] = n;
    temps_pop(&hv);
    temps_pop(&hr);
    release_slot(&hr.pocket);
    return hv.pocket;
}

namespace {

// The item of the array at ravel position i as one scalar value: a simple
// scalar as it is, anything else enclosed.
word item_scalar(pocket* array, uint64_t i) {
    temps_node it;
    temps_push(&it, nullptr);
    array_item_at(&it.pocket, array, i);
    pocket* q = as_pocket(it.pocket);
    if (pocket_kind_of(q) != KIND_SIMPLE_ARRAY || pocket_rank(q) != 0) {
        pocket* box = pocket_alloc(ET_NESTED, 0, 1);
        static_cast<word*>(pocket_data(box))[0] = it.pocket;
        it.pocket = as_word(box);
    }
    temps_pop(&it);
    return it.pocket;
}

// Calls the property's bracket setter with arg (counted, taken over) in the
// object, whose own ⎕IO counts any indices.
void call_bracket_setter(temps_node* hp, temps_node* arg) {
    push_space_frame();
    set_current_space(as_word(node_owner_space(as_pocket(hp->pocket))));
    word setter = oo_property_entry_item(as_pocket(hp->pocket), 5);
    if (!is_pocket_word(setter)) signal_error(ERR_SYNTAX, 0, 0, "oo_core", 310);
    word res = call_accessor(as_word(add_ref(as_pocket(setter))),
                             as_word(add_ref(node_owner_space(as_pocket(hp->pocket)))), take_slot(&arg->pocket));
    pop_space_frame();
    release_word(res);
}

// The bracket setter's argument (origin mask items value): indices 1-based,
// one item per axis, every axis given.
word bracket_argument(temps_node* items, temps_node* value) {
    unsigned r = unsigned(count_of(as_pocket(items->pocket)));
    temps_node hm, ho;
    temps_push(&hm, pocket_alloc(ET_BOOLEAN, 1, r ? r : 1));
    as_pocket(hm.pocket)->w[0] = r;
    uint8_t* bits = static_cast<uint8_t*>(pocket_data(as_pocket(hm.pocket)));
    for (unsigned i = 0; i < (r + 7) / 8; i++) bits[i] = 0;
    for (unsigned i = 0; i < r; i++) bits[i / 8] |= uint8_t(0x80 >> (i % 8));
    temps_push(&ho, int_scalar_from_i64(1));
    pocket* x = pocket_alloc(ET_NESTED, 1, 4);
    x->w[0] = 4;
    word* d = static_cast<word*>(pocket_data(x));
    d[0] = ho.pocket;
    d[1] = hm.pocket;
    d[2] = take_slot(&items->pocket);
    d[3] = take_slot(&value->pocket);
    temps_pop(&ho);
    temps_pop(&hm);
    return as_word(x);
}

// A numbered property's set, for each place reached (the positions of
// places, counted, taken over), with the item of the merged value there.
// A vector's places go in one call of the bracket setter (one shape call);
// any other rank's one by one.
void set_numbered(temps_node* hp, temps_node* merged, word places) {
    temps_node hq, items, value, arg;
    temps_push(&hq, as_pocket(places));
    temps_push(&items, nullptr);
    temps_push(&value, nullptr);
    temps_push(&arg, nullptr);
    pocket* M = as_pocket(merged->pocket);
    unsigned r = pocket_is_array(M) ? pocket_rank(M) : 0;
    uint64_t k = count_of(as_pocket(hq.pocket));
    uint64_t calls = r == 1 ? (k ? 1 : 0) : k;
    for (uint64_t c = 0; c < calls; c++) {
        if (r == 1) {
            // the positions as the one axis's index vector, the items as the value
            items.pocket = as_word(pocket_alloc(ET_NESTED, 1, 1));
            as_pocket(items.pocket)->w[0] = 1;
            // APL code reads int32 indices (a workspace array's positions fit them)
            pocket* iv = pocket_alloc(ET_INT32, 1, k ? k : 1);
            iv->w[0] = k;
            for (uint64_t j = 0; j < k; j++)
                static_cast<int32_t*>(pocket_data(iv))[j] =
                    int32_t(static_cast<const int64_t*>(pocket_data(as_pocket(hq.pocket)))[j]);
            static_cast<word*>(pocket_data(as_pocket(items.pocket)))[0] = as_word(iv);
            value.pocket = as_word(pocket_alloc(ET_NESTED, 1, k));
            as_pocket(value.pocket)->w[0] = k;
            for (uint64_t j = 0; j < k; j++) static_cast<word*>(pocket_data(as_pocket(value.pocket)))[j] = 0;
            for (uint64_t j = 0; j < k; j++) {
                int64_t q = static_cast<const int64_t*>(pocket_data(as_pocket(hq.pocket)))[j];
                word w = item_scalar(as_pocket(merged->pocket), uint64_t(q - 1));
                static_cast<word*>(pocket_data(as_pocket(value.pocket)))[j] = w;
            }
            nested_content_kind(&value.pocket);
        } else {
            // one index per axis, from the ravel position
            int64_t q = static_cast<const int64_t*>(pocket_data(as_pocket(hq.pocket)))[c] - 1;
            int64_t idx[16];
            M = as_pocket(merged->pocket);
            for (unsigned a = r; a-- > 0;) {
                int64_t e = int64_t(M->w[a]);
                idx[a] = q % e + 1;
                q /= e;
            }
            items.pocket = as_word(pocket_alloc(ET_NESTED, 1, r ? r : 1));
            as_pocket(items.pocket)->w[0] = r;
            for (unsigned a = 0; a < (r ? r : 1); a++) static_cast<word*>(pocket_data(as_pocket(items.pocket)))[a] = 0;
            for (unsigned a = 0; a < r; a++) {
                word w = as_word(int_scalar_from_i64(idx[a]));
                static_cast<word*>(pocket_data(as_pocket(items.pocket)))[a] = w;
            }
            if (!r) static_cast<word*>(pocket_data(as_pocket(items.pocket)))[0] = as_word(add_ref(shared_empty_numeric()));
            nested_content_kind(&items.pocket);
            int64_t p = static_cast<const int64_t*>(pocket_data(as_pocket(hq.pocket)))[c];
            value.pocket = item_scalar(as_pocket(merged->pocket), uint64_t(p - 1));
        }
        arg.pocket = bracket_argument(&items, &value);
        // the setter counts the indices in its own ⎕IO: it runs in the object
        call_bracket_setter(hp, &arg);
    }
    temps_pop(&arg);
    temps_pop(&value);
    temps_pop(&items);
    temps_pop(&hq);
    release_slot(&hq.pocket);
}

const word* data_of(word w) { return static_cast<const word*>(pocket_data(as_pocket(w))); }

// The keys place q (0-based, in the ravel of the keyed value) stands for:
// one scalar of each bracket item, whose axes lie side by side in the
// value's. A vector of them (counted).
word keys_of_place(temps_node* merged, temps_node* keys, uint64_t q) {
    pocket* M = as_pocket(merged->pocket);
    unsigned r = pocket_is_array(M) ? pocket_rank(M) : 0;
    uint64_t idx[16];
    for (unsigned a = r; a-- > 0;) {
        idx[a] = q % M->w[a];
        q /= M->w[a];
    }
    uint64_t n = count_of(as_pocket(data_of(keys->pocket)[2]));
    temps_node t;
    temps_push(&t, pocket_alloc(ET_NESTED, 1, n ? n : 1));
    as_pocket(t.pocket)->w[0] = n;
    for (uint64_t i = 0; i < (n ? n : 1); i++) static_cast<word*>(pocket_data(as_pocket(t.pocket)))[i] = 0;
    unsigned axis = 0;
    for (uint64_t i = 0; i < n; i++) {
        pocket* item = as_pocket(data_of(data_of(keys->pocket)[2])[i]);
        if (!pocket_is_array(item)) {
            // a key that is an object is its own scalar
            static_cast<word*>(pocket_data(as_pocket(t.pocket)))[i] = as_word(add_ref(item));
            continue;
        }
        unsigned ri = pocket_rank(item);
        if (axis + ri > r) system_error(11);  // get's value was checked to fit the keys
        uint64_t at = 0;
        for (unsigned a = 0; a < ri; a++) at = at * item->w[a] + idx[axis + a];
        axis += ri;
        word w = item_scalar(item, at);
        static_cast<word*>(pocket_data(as_pocket(t.pocket)))[i] = w;
    }
    if (axis != r) system_error(11);
    nested_content_kind(&t.pocket);
    temps_pop(&t);
    return t.pocket;
}

// A keyed property's set, once for each distinct key the places (counted,
// taken over) stand for, in the order the selection first reaches them,
// with the item of the merged value at the key's last place, as an
// assignment to the brackets [key] would give it. keys: (origin mask items).
void set_keyed(temps_node* hp, temps_node* merged, word places, temps_node* keys) {
    temps_node hq, tuples, groups, items, value, arg;
    temps_push(&hq, as_pocket(places));
    temps_push(&tuples, nullptr);
    temps_push(&groups, nullptr);
    temps_push(&items, nullptr);
    temps_push(&value, nullptr);
    temps_push(&arg, nullptr);
    uint64_t k = count_of(as_pocket(hq.pocket));
    auto place = [&](uint64_t j) { return static_cast<const int64_t*>(pocket_data(as_pocket(hq.pocket)))[j]; };
    if (k) {
        tuples.pocket = as_word(pocket_alloc(ET_NESTED, 1, k));
        as_pocket(tuples.pocket)->w[0] = k;
        for (uint64_t j = 0; j < k; j++) static_cast<word*>(pocket_data(as_pocket(tuples.pocket)))[j] = 0;
        for (uint64_t j = 0; j < k; j++) {
            word w = keys_of_place(merged, keys, uint64_t(place(j) - 1));
            static_cast<word*>(pocket_data(as_pocket(tuples.pocket)))[j] = w;
        }
        // each group: its first place, then its last
        groups.pocket = as_word(pocket_alloc(ET_INT64, 1, 2 * k));
        as_pocket(groups.pocket)->w[0] = 2 * k;
    }
    auto group = [&](uint64_t g) { return static_cast<int64_t*>(pocket_data(as_pocket(groups.pocket))) + 2 * g; };
    auto tuple = [&](uint64_t j) { return as_pocket(data_of(tuples.pocket)[j]); };
    uint64_t ng = 0;
    for (uint64_t j = 0; j < k; j++) {
        uint64_t g = 0;
        while (g < ng && !arrays_match(tuple(uint64_t(group(g)[0])), tuple(j))) g++;
        if (g == ng) group(ng++)[0] = int64_t(j);
        group(g)[1] = int64_t(j);
    }
    for (uint64_t g = 0; g < ng; g++) {
        items.pocket = as_word(add_ref(tuple(uint64_t(group(g)[0]))));
        value.pocket = item_scalar(as_pocket(merged->pocket), uint64_t(place(uint64_t(group(g)[1])) - 1));
        arg.pocket = bracket_argument(&items, &value);
        call_bracket_setter(hp, &arg);
    }
    temps_pop(&arg);
    temps_pop(&value);
    temps_pop(&items);
    temps_pop(&groups);
    temps_pop(&tuples);
    temps_pop(&hq);
    release_slot(&groups.pocket);
    release_slot(&tuples.pocket);
    release_slot(&hq.pocket);
}

}  // namespace

void selprop_commit(pocket* property, pocket* holder, word places) {
    temps_node hp, merged, hq, keys;
    temps_push(&hp, add_ref(property));
    temps_push(&hq, is_pocket_word(places) ? add_ref(as_pocket(places)) : nullptr);
    temps_push(&merged, nullptr);
    temps_push(&keys, nullptr);
    if (pocket* kn = keys_node_of(holder)) {
        keys.pocket = sn_value(kn);  // its count moves out
        sn_value(kn) = 0;
        sn_set_class(kn, NC_UNDEFINED);
    }
    merged.pocket = sn_value(holder);  // its count moves out
    sn_value(holder) = 0;
    sn_set_class(holder, NC_UNDEFINED);
    if (!is_pocket_word(merged.pocket)) system_error(11);
    property = as_pocket(hp.pocket);
    if (property_kind(property) == 1) {
        set_numbered(&hp, &merged, take_slot(&hq.pocket));
    } else if (property_kind(property) == 2) {
        if (!is_pocket_word(keys.pocket)) system_error(11);
        set_keyed(&hp, &merged, take_slot(&hq.pocket), &keys);
    } else {
        // the merged value, once, through set
        word setter = oo_property_entry_item(property, 2);
        if (!is_pocket_word(setter)) signal_error(ERR_SYNTAX, 0, 0, "oo_core", 310);
        word r = call_accessor(as_word(add_ref(as_pocket(setter))), as_word(add_ref(node_owner_space(property))),
                               take_slot(&merged.pocket));
        release_word(r);
    }
    temps_pop(&keys);
    temps_pop(&merged);
    temps_pop(&hq);
    temps_pop(&hp);
    release_slot(&keys.pocket);
    release_slot(&merged.pocket);
    release_slot(&hq.pocket);
    as_pocket(hp.pocket)->ref_count--;
}

void selprop_finish_modified(word ref) {
    word n = pword(as_pocket(ref), REF_NAME);
    if (!is_pocket_word(n) || !selprop_is_holder(as_pocket(n))) return;
    pocket* holder = as_pocket(n);
    pocket* property = selprop_property_of(holder);
    if (!property) {
        // a GUI member's holder: its value goes back through the object
        // the operand may have expunged the object: the merged value goes
        // nowhere, as it does for the member named alone
        pocket* member = selmember_of(holder);
        if (!member) return selprop_drop(holder);
        return selmember_commit(member, holder);
    }
    temps_node hr, places;
    temps_push(&hr, add_ref(as_pocket(ref)));
    temps_push(&places, nullptr);
    if (property_kind(property) != 0 && is_pocket_word(sn_value(holder)))
        places.pocket = selprop_places(hr.pocket, count_of(as_pocket(sn_value(holder))));
    n = pword(as_pocket(hr.pocket), REF_NAME);
    holder = as_pocket(n);
    selprop_commit(selprop_property_of(holder), holder, places.pocket);
    temps_pop(&places);
    temps_pop(&hr);
    release_slot(&places.pocket);
    release_slot(&hr.pocket);
}

void selprop_store(pocket* property, pocket* holder) {
    temps_node hp, hh, guard, places, orig;
    temps_push(&hp, add_ref(property));
    temps_push(&hh, add_ref(holder));
    temps_push(&guard, nullptr);
    temps_push(&places, nullptr);
    temps_push(&orig, nullptr);
    // the store takes the holder's name out of the reference: the guard
    // empties the holder should it fail
    guard.pocket = holder_guard(holder);
    if (property_kind(as_pocket(hp.pocket)) != 0)
        places.pocket = selprop_places(Larg.pocket, count_of(as_pocket(sn_value(as_pocket(hh.pocket)))));
    // the selection's store goes to the holder
    selassi_store();
    orig.pocket = Rslt.pocket;
    Rslt.pocket = Rslt.accessor = 0;
    selprop_commit(as_pocket(hp.pocket), as_pocket(hh.pocket), places.pocket);
    temps_pop(&orig);
    temps_pop(&places);
    temps_pop(&guard);
    temps_pop(&hh);
    temps_pop(&hp);
    release_slot(&places.pocket);
    release_slot(&guard.pocket);
    as_pocket(hh.pocket)->ref_count--;
    as_pocket(hp.pocket)->ref_count--;
    // the assignment's value is the one given
    release_register(Rslt);
    Rslt.pocket = orig.pocket;
}

void selprop_drop(pocket* holder) {
    pocket* keys = keys_node_of(holder);
    word k = keys ? sn_value(keys) : 0;
    if (keys) {
        sn_value(keys) = 0;
        sn_set_class(keys, NC_UNDEFINED);
    }
    word v = sn_value(holder);
    sn_value(holder) = 0;
    sn_set_class(holder, NC_UNDEFINED);
    release_word(v);
    release_word(k);
}
