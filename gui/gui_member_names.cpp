// Member names of GUI objects beyond their properties: obj.onEvent reads
// the event's action (assigned through gui_wfns.cpp's member_set), and
// obj.Method is a function that runs as 2 ⎕NQ obj 'Method' args.
#include "gui_member_names.h"
#include "ap.h"
#include "deferred_show.h"
#include "evaluator.h"
#include "gui_defer.h"
#include "error.h"
#include "gui_model.h"
#include "names.h"

namespace {

constexpr uint64_t NAME_UNITS = 256;   // longer member names are no GUI members

uint64_t node_text(pocket* node, char32_t* t) {
    uint64_t k = 0;
    if (node->flags & SN_WIDE) {
        const char16_t* s = sn_name(node);
        while (s[k] && k < NAME_UNITS) t[k] = s[k], k++;
    } else {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(sn_name(node));
        while (s[k] && k < NAME_UNITS) t[k] = s[k], k++;
    }
    return k;
}

// The class's event or method the name spells exactly, or -1.
int event_of_text(int cls, const char32_t* t, uint64_t k) {
    if (!k || k >= NAME_UNITS) return -1;
    int e = gui_event_number_exact(t, k);
    return e > 0 && gui_class_has_event(cls, e) ? e : -1;
}

// A method that takes no argument runs where its name stands, as
// 2 ⎕NQ obj 'Method' does; the registers of the expression around it are
// kept aside meanwhile. Its result, or 0 when it gives none.
pocket* method_run(pocket* ns, int e) {
    temps_node hl, hr, hz, msg;
    temps_push(&hl, nullptr);
    temps_push(&hr, nullptr);
    temps_push(&hz, nullptr);
    hl.pocket = Larg.pocket;
    hr.pocket = Rarg.pocket;
    hz.pocket = Rslt.pocket;
    Larg.pocket = Rarg.pocket = Rslt.pocket = 0;
    temps_push(&msg, add_ref(ns));
    pocket* m = pocket_alloc(ET_NESTED, 1, 2);
    gui_items(as_word(m))[0] = as_word(add_ref(as_pocket(pword(as_pocket(msg.pocket), NS_OWN_REF))));
    gui_items(as_word(m))[1] = as_word(add_ref(shared_zero()));
    release_slot(&msg.pocket);
    msg.pocket = as_word(m);
    pocket* name = gui_text_value(gui_event_name(e));
    word* cell = &gui_items(msg.pocket)[1];
    release_slot(cell);
    *cell = as_word(name);
    temps_pop(&msg);
    Rarg.pocket = msg.pocket;
    Larg.pocket = as_word(int_scalar_from_i64(2));
    run_deferred_gui_actions();
    flush_deferred_gui(1);
    quad_nq_gui_dyadic();
    pocket* r = is_pocket_word(Rslt.pocket) ? as_pocket(Rslt.pocket) : int_scalar_from_i64(0);
    Rslt.pocket = 0;
    release_register(Larg);
    release_register(Rarg);
    temps_pop(&hz);
    temps_pop(&hr);
    temps_pop(&hl);
    Larg.pocket = hl.pocket;
    Rarg.pocket = hr.pocket;
    Rslt.pocket = hz.pocket;
    return r;
}


}  // namespace

pocket* gui_method_value(pocket* ns, int e) {
    temps_node hs, hn;
    temps_push(&hs, add_ref(ns));
    temps_push(&hn, gui_text_value(gui_event_name(e)));
    pocket* f = external_function_new(pword(as_pocket(hs.pocket), NS_OWN_REF), hn.pocket, uint64_t(e),
                                      APF_RIGHT | APF_RESULT, ECK_GUI);
    temps_pop(&hn);
    release_slot(&hn.pocket);
    temps_pop(&hs);
    release_slot(&hs.pocket);
    return f;
}

int gui_member_event(int n, pocket* node) {
    int cls = gui_class_of(n);
    if (cls < 0) return -1;
    char32_t t[NAME_UNITS];
    uint64_t k = node_text(node, t);
    if (k < 3 || t[0] != U'o' || t[1] != U'n') return -1;
    return event_of_text(cls, t + 2, k - 2);
}

pocket* gui_member_name_value(pocket* ns, int n, pocket* node) {
    int cls = gui_class_of(n);
    if (cls < 0) return nullptr;
    int e = gui_member_event(n, node);
    if (e > 0) return gui_event_action(n, e);
    char32_t t[NAME_UNITS];
    uint64_t k = node_text(node, t);
    e = event_of_text(cls, t, k);
    if (e <= 0) return nullptr;
    return gui_event_flags(e) & EF_ARG ? gui_method_value(ns, e) : method_run(ns, e);
}

bool gui_member_name_known(int n, pocket* node) {
    int cls = gui_class_of(n);
    if (cls < 0) return false;
    if (gui_member_event(n, node) > 0) return true;
    char32_t t[NAME_UNITS];
    uint64_t k = node_text(node, t);
    return event_of_text(cls, t, k) > 0;
}
