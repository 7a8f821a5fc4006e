// Selective assignment to a simple property: its value read once through get
// into a holder the selection acts on, the merged value stored once through set.
#include <cstring>
#include "arrutil.h"
#include "callline.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "op.h"
#include "root.h"
#include "selassign.h"
#include "selprop.h"
#include "si.h"
#include "tokens.h"
#include "util.h"
#include "wrapcall.h"

extern uint64_t statement_list_first;
extern unsigned ctl_depth;
void walk_place_save(word* four);
void walk_place_restore(const word* four);

namespace {

const char* const SOURCE = "selprop";
// The holder's name: this prefix, then the property's name. No user writes it.
const char16_t PREFIX[] = u"⍙⍙SA";
constexpr unsigned PREFIX_LENGTH = 4;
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
// An error it does not trap is the caller's, signalled again here.
word call_accessor(word fn, word left, word right) {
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
    // as a transformation function of a search: an error the accessor does
    // not trap comes back here unreported, for the caller's traps to see
    int error = run_now_protected(CALLER_SEARCH);
    if (error) {
        calling_line_restore(TK_LEFT_ARROW);
        selassi_target_offset = target;
        signal_uncaught_error(error, SOURCE, 2);
    }
    calling_line_restore(TK_LEFT_ARROW);
    word r = Rslt.pocket;
    Rslt.pocket = Rslt.accessor = Rslt.cursor = 0;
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

}  // namespace

bool selprop_target(pocket* node) {
    if (!is_property_node(node)) return false;
    // numbered and keyed properties have no whole value to select in
    if (property_kind(node) != 0 || !is_pocket_word(oo_property_entry_item(node, 6))) not_served_property();
    if (!is_pocket_word(oo_property_entry_item(node, 2))) signal_error(ERR_SYNTAX, 0, 0, "oo_core", 310);
    return true;
}

[[noreturn]] void not_served_property() { signal_error(ERR_NONCE, 0, 0, SOURCE, 0); }

pocket* selprop_holder(pocket* node) {
    char16_t name[PREFIX_LENGTH + MAX_NAME];
    memcpy(name, PREFIX, PREFIX_LENGTH * sizeof(char16_t));
    uint64_t n = PREFIX_LENGTH + name_of(node, name + PREFIX_LENGTH, MAX_NAME);
    temps_node hn, hv;
    temps_push(&hn, add_ref(node));
    temps_push(&hv, nullptr);
    // the whole value, once, through the reader get runs in
    word reader = oo_property_entry_item(node, 6);
    hv.pocket = call_accessor(as_word(add_ref(as_pocket(reader))), as_word(add_ref(node_owner_space(node))),
                              as_word(add_ref(shared_empty_numeric())));
    if (!is_pocket_word(hv.pocket)) signal_error(ERR_VALUE, 0, 0, SOURCE, 3);
    pocket* slot = beside(as_pocket(hn.pocket), name, n, true);
    store_counted(&sn_value(slot), hv.pocket);
    sn_set_class(slot, NC_VARIABLE);
    temps_pop(&hv);
    temps_pop(&hn);
    release_word(hv.pocket);
    as_pocket(hn.pocket)->ref_count--;  // name nodes belong to their namespace
    return slot;
}

pocket* selprop_property_of(pocket* holder) {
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
    return p && is_property_node(p) ? p : nullptr;
}

void selprop_store(pocket* property, pocket* holder) {
    temps_node hp, hh, orig, merged;
    temps_push(&hp, add_ref(property));
    temps_push(&hh, add_ref(holder));
    temps_push(&orig, nullptr);
    temps_push(&merged, nullptr);
    // the selection's store goes to the holder
    selassi_store();
    orig.pocket = Rslt.pocket;
    Rslt.pocket = Rslt.accessor = 0;
    holder = as_pocket(hh.pocket);
    merged.pocket = sn_value(holder);  // its count moves out
    sn_value(holder) = 0;
    sn_set_class(holder, NC_UNDEFINED);
    if (!is_pocket_word(merged.pocket)) system_error(11);
    // the merged value, once, through set
    property = as_pocket(hp.pocket);
    word setter = oo_property_entry_item(property, 2);
    if (!is_pocket_word(setter)) signal_error(ERR_SYNTAX, 0, 0, "oo_core", 310);
    word r = call_accessor(as_word(add_ref(as_pocket(setter))), as_word(add_ref(node_owner_space(property))),
                           take_slot(&merged.pocket));
    release_word(r);
    temps_pop(&merged);
    temps_pop(&orig);
    temps_pop(&hh);
    temps_pop(&hp);
    as_pocket(hh.pocket)->ref_count--;
    as_pocket(hp.pocket)->ref_count--;
    // the assignment's value is the one given
    release_register(Rslt);
    Rslt.pocket = orig.pocket;
}

void selprop_drop(pocket* holder) {
    word v = sn_value(holder);
    sn_value(holder) = 0;
    sn_set_class(holder, NC_UNDEFINED);
    release_word(v);
}
