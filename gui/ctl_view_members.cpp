// The methods of TreeView, ListView, RichEdit, PropertySheet and PropertyPage
// objects used as members: obj.Method args runs as 2 ⎕NQ obj 'Method' args.
#include "ap.h"
#include "arrutil.h"
#include "ctl_views.h"
#include "deferred_show.h"
#include "error.h"
#include "evaluator.h"
#include "gui_class_hooks.h"
#include "gui_defer.h"
#include "gui_member_names.h"
#include "gui_model.h"
#include "gui_tables.h"
#include "names.h"

namespace {

constexpr uint64_t NAME_UNITS = 256;

bool class_has_method(int cls, int e) {
    if (cls < 0 || cls >= GUI_CLASSES) return false;
    for (const int16_t* m = gui_class_method_data + gui_class_method_data_at[cls]; *m; m++)
        if (*m == e) return true;
    return false;
}

// The method a member name spells exactly for object n's class, or -1.
int method_of_node(int n, pocket* node) {
    char32_t t[NAME_UNITS];
    uint64_t k = 0;
    if (node->flags & SN_WIDE) {
        const char16_t* s = sn_name(node);
        while (s[k] && k < NAME_UNITS) t[k] = s[k], k++;
        if (k == NAME_UNITS) return -1;
    } else {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(sn_name(node));
        while (s[k] && k < NAME_UNITS) t[k] = s[k], k++;
        if (k == NAME_UNITS) return -1;
    }
    int e = k ? gui_event_number_exact(t, k) : -1;
    return e >= 0 && class_has_method(gui_head(n)[H_CLASS], e) ? e : -1;
}

// The right argument as the message's items after the event: a nested or
// numeric vector gives its items, an empty array none, anything else is one.
uint64_t argument_items(word r, bool* spread) {
    *spread = false;
    if (!is_pocket_word(r)) return 1;
    pocket* p = as_pocket(r);
    uint64_t m = pocket_element_count(p);
    if (m == 0) return 0;
    if (pocket_rank(p) != 1 || gui_is_text(r)) return 1;
    *spread = true;
    return m;
}

void method_call() {
    if (is_pocket_word(Larg.pocket)) handler_no_left();
    pocket* ns = space_of_ref(external_function_owner(as_pocket(PFUNCTION)));
    int n = ns ? gui_object_of_space(ns) : 0;
    int event = int(external_function_id(as_pocket(PFUNCTION)));
    if (n < 2 || !gui_class_has_event(gui_head(n)[H_CLASS], event)) signal_error(ERR_VALUE, 0, 0, "qwind2", __LINE__);
    bool spread;
    uint64_t m = argument_items(Rarg.pocket, &spread);
    temps_node msg;
    temps_push(&msg, pocket_alloc(ET_NESTED, 1, m + 2));
    for (uint64_t i = 0; i < m + 2; i++) gui_items(msg.pocket)[i] = as_word(add_ref(shared_zero()));
    // the function is read from its register after the allocation: it may have moved
    pocket* f = as_pocket(PFUNCTION);
    word* items = gui_items(msg.pocket);
    release_slot(&items[0]);
    items[0] = as_word(add_ref(as_pocket(external_function_owner(f))));
    release_slot(&items[1]);
    items[1] = as_word(add_ref(as_pocket(external_function_name(f))));
    for (uint64_t i = 0; i < m; i++) {
        // the item is made before its cell is found: the heap may move
        temps_node it;
        temps_push(&it, spread ? nullptr : add_ref(as_pocket(Rarg.pocket)));
        if (spread) array_item_at(&it.pocket, as_pocket(Rarg.pocket), i);
        temps_pop(&it);
        word* cell = &gui_items(msg.pocket)[i + 2];
        release_slot(cell);
        *cell = it.pocket;
    }
    temps_pop(&msg);
    release_register(Rarg);
    Rarg.pocket = msg.pocket;
    Larg.pocket = as_word(int_scalar_from_i64(2));
    run_deferred_gui_actions();
    flush_deferred_gui(1);
    // a method that gives a result gives it as a function does, shown when
    // the statement ends with it
    uint8_t at_end = statement_end_reached;
    if (gui_event_flags(event) & EF_RESULT) statement_end_reached = 0;
    quad_nq_gui_dyadic();
    statement_end_reached = at_end;
}

pocket* member(pocket* ns, int n, pocket* node) {
    int e = method_of_node(n, node);
    return e < 0 ? nullptr : gui_method_value(ns, e);
}

}  // namespace

pocket* view_member(pocket* ns, int n, pocket* node) { return member(ns, n, node); }

void view_members_install() { gui_member_call_hook = method_call; }
