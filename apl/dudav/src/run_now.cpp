// I-beam 800: runs a function named by text, with an optional right argument
// and label, as a call from C: the result comes back here when it ends, and
// an error it does not trap becomes the error of the 800⌶ call.
#include "callline.h"
#include "error.h"
#include "evaluator.h"
#include "fncall.h"
#include "ibeam.h"
#include "names.h"
#include "oo.h"
#include "root.h"
#include "si.h"
#include "tokens.h"
#include "wrapcall.h"

namespace {

bool char_array(pocket* p) {
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && (element_type_table[pocket_type(p)].class_bits & ETC_CHAR);
}

word item(pocket* v, uint64_t i) { return static_cast<word*>(pocket_data(v))[i]; }

}  // namespace

void run_now() {
    word v = Rarg.pocket;
    if (is_pocket_word(v) && char_array(as_pocket(v))) {
        pocket* box = pocket_alloc(ET_NESTED, 1, 1);
        static_cast<word*>(pocket_data(box))[0] = Rarg.pocket;   // the reference moves in
        Rarg.pocket = as_word(box);
        Rarg.cursor = Rarg.accessor = 0;
        v = Rarg.pocket;
    }
    pocket* r = is_pocket_word(v) ? as_pocket(v) : nullptr;
    if (!r || pocket_kind_of(r) != KIND_NESTED_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "run_now", 311);
    if (pocket_rank(r) != 1) signal_error(ERR_RANK, 0, 0, "run_now", 312);
    uint64_t n = r->w[0];
    if (n >= 4) signal_error(ERR_LENGTH, 5, 0, "run_now", 313);
    if (n == 0 || !is_pocket_word(item(r, 0)) || !char_array(as_pocket(item(r, 0))))
        signal_error(ERR_DOMAIN, 0, 0, "run_now", 316);
    pocket* name = as_pocket(item(r, 0));
    pocket* node = symbol_lookup(pocket_data(name), pocket_element_count(name), pocket_type(name), lookup_no_insert,
                                 as_word(name));
    // in the code of a class or instance the name reaches what a call by it
    // would: a member of the class chain or a name of the space around it
    temps_node found;
    temps_push(&found, nullptr);
    if ((!node || sn_class(node) == NC_UNDEFINED) && oo_member_search_hook && is_oo_space(current_space())) {
        found.pocket = as_word(add_ref(symbol_lookup(pocket_data(name), pocket_element_count(name),
                                                     pocket_type(name), new_symbol_node, as_word(name))));
        // the name is called, not assigned, whatever the line around does
        word pending = assign_target_pending;
        assign_target_pending = 0;
        pocket* m = oo_member_search_hook(as_pocket(found.pocket));
        assign_target_pending = pending;
        node = m ? m : as_pocket(found.pocket);
    }
    if (node && sn_class(node) == NC_LINK) node = follow_links(node);
    r = as_pocket(Rarg.pocket);   // the lookup may have moved it
    if (!node || sn_class(node) != NC_FUNCTION) signal_error(ERR_DOMAIN, 0, 0, "run_now", 319);
    // the function, then the right argument (the label is not kept: no frame
    // of this build shows it). A call without an argument executes the name:
    // the machine applies a niladic function only where a name stands.
    bool by_execute = r->w[0] < 2 && !is_pocket_word(Larg.pocket);
    release_slot(&PFUNCTION);
    PFUNCTION = by_execute ? word(TK_EXECUTE) : as_word(add_ref(as_pocket(sn_value(node))));
    temps_pop(&found);
    release_slot(&found.pocket);
    temps_node argument;
    temps_push(&argument, nullptr);
    argument.pocket = Rarg.pocket;   // the count moves
    Rarg.pocket = 0;
    Rarg.cursor = Rarg.accessor = 0;
    r = as_pocket(argument.pocket);
    if (by_execute) Rarg.pocket = as_word(add_ref(as_pocket(item(r, 0))));
    else if (r->w[0] >= 2 && is_pocket_word(item(r, 1))) Rarg.pocket = as_word(add_ref(as_pocket(item(r, 1))));
    release_register(Rslt);
    // The called code is part of this line: an error it does not trap comes
    // back here unreported, its frames cut back, and is signalled again on
    // the calling line, where the traps around the call see it.
    calling_line_keep(TK_IBEAM);
    int64_t depth = si_frame_count;
    int error = run_now_protected(CALLER_RUN_BY_NAME);
    temps_pop(&argument);
    release_slot(&argument.pocket);
    calling_line_check_kept(depth, error);
    calling_line_restore(TK_IBEAM);
    if (error) signal_uncaught_error(error, "run_now", __LINE__, true);
}
