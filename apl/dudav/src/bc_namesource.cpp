// Asking a namespace's quadNC, quadAT and getValue about the non-local names
// of a function to compile, before the compiler holds any heap pointer.
#include <cmath>
#include <cstring>
#include "bc_namesource.h"
#include "callline.h"
#include "error.h"
#include "evaluator.h"
#include "fnbody.h"
#include "rank.h"
#include "si.h"
#include "names.h"
#include "root.h"
#include "tokens.h"
#include "wrapcall.h"

namespace {

constexpr unsigned MAX_ASKED = 4096;   // the compiler's own limit of names it tracks
constexpr const char* SRC = "optimise_ibeam";

temps_node* space = nullptr;
temps_node* values = nullptr;
// per name: its name-table class, and the class the compiler gives it
uint8_t table_class[MAX_ASKED];
uint8_t compile_class[MAX_ASKED];
unsigned asked = 0;
// the record's word holding its name list (a dfn keeps it elsewhere)
unsigned list_word = FR_NAME_LIST;

// The function named text in the namespace (counted), or 0 when it holds none.
word source_function(const char16_t* text) {
    uint64_t n = 0;
    while (text[n]) n++;
    push_space_frame();
    set_current_space(space->pocket);
    pocket* node = symbol_lookup(text, n, ET_WCHAR16, lookup_no_insert, 0);
    word f = node && sn_class(node) == NC_FUNCTION && is_pocket_word(sn_value(node))
                 ? as_word(add_ref(as_pocket(sn_value(node))))
                 : 0;
    pop_space_frame();
    return f;
}

// Name k of the function's list as a character vector.
pocket* name_vector(temps_node* fn, unsigned k) {
    return symbol_name_vector(as_pocket(pocket_item(as_pocket(pword(as_pocket(fn->pocket), list_word)), k)));
}

// Calls the function held in f with the argument held in arg; its result
// (counted, 0 when none). The registers of the caller are kept aside.
word call(temps_node* f, temps_node* arg) {
    temps_node keep[3];
    temps_push(&keep[0], nullptr);
    temps_push(&keep[1], nullptr);
    temps_push(&keep[2], nullptr);
    keep[0].pocket = Larg.pocket;
    keep[1].pocket = Rarg.pocket;
    keep[2].pocket = PFUNCTION;
    Larg.pocket = Larg.cursor = Larg.accessor = 0;
    Rarg.pocket = Rarg.cursor = Rarg.accessor = 0;
    PFUNCTION = as_word(add_ref(as_pocket(f->pocket)));
    Rarg.pocket = as_word(add_ref(as_pocket(arg->pocket)));
    release_register(Rslt);
    // the compiler's clean-up hook must not fire on an error the called
    // code traps itself
    error_hook_fn before = one_shot_error_hook;
    one_shot_error_hook = nullptr;
    calling_line_keep(TK_IBEAM);
    int64_t depth = si_frame_count;
    int error = run_now_protected(CALLER_SEARCH);
    one_shot_error_hook = before;
    calling_line_check_kept(depth, error);
    calling_line_restore(TK_IBEAM);
    word r = Rslt.pocket;
    Rslt.pocket = Rslt.cursor = Rslt.accessor = 0;
    release_register(Larg);
    release_register(Rarg);
    release_slot(&PFUNCTION);
    Larg.pocket = keep[0].pocket;
    Rarg.pocket = keep[1].pocket;
    PFUNCTION = keep[2].pocket;
    keep[0].pocket = keep[1].pocket = keep[2].pocket = 0;
    temps_pop(&keep[2]);
    temps_pop(&keep[1]);
    temps_pop(&keep[0]);
    if (error) {
        release_slot(&r);
        signal_uncaught_error(error, SRC, __LINE__);
    }
    return r;
}

// A simple numeric scalar or one-item array's value, else NaN.
double single_number(word r) {
    if (!is_pocket_word(r)) return NAN;
    pocket* p = as_pocket(r);
    if (!pocket_is_array(p) || pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_element_count(p) != 1 ||
        !(element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC))
        return NAN;
    return numeric_item(p, 0);
}

bool simple(pocket* p) { return pocket_is_array(p) && pocket_kind_of(p) == KIND_SIMPLE_ARRAY; }

// What quadAT's answer says of a function (item 1 of its first item) or an
// operator (item 2).
unsigned attribute_class(word r, bool op) {
    if (!is_pocket_word(r)) return 0;
    pocket* p = as_pocket(r);
    if (!pocket_is_array(p) || pocket_kind_of(p) != KIND_NESTED_ARRAY || pocket_rank(p) != 1 ||
        pocket_element_count(p) != 4)
        return 0;
    word first = static_cast<word*>(pocket_data(p))[0];
    if (!is_pocket_word(first) || !simple(as_pocket(first)) || pocket_element_count(as_pocket(first)) < 2)
        return 0;
    pocket* a = as_pocket(first);
    if (!(element_type_table[pocket_type(a)].class_bits & ETC_NUMERIC)) return 0;
    double v = numeric_item(a, op ? 1 : 0);
    if (!op) return v == 0 ? 3 : 2;
    return v == 1 ? 4 : v == 2 ? 5 : 0;
}

}  // namespace

void bc_source_space(temps_node* s) { space = s; }

void bc_source_gather(temps_node* fn, const uint8_t* local, temps_node* kept, unsigned names) {
    asked = 0;
    list_word = names;
    values = kept;
    release_slot(&values->pocket);
    temps_node nc, at, get, name;
    temps_push(&nc, nullptr);
    temps_push(&at, nullptr);
    temps_push(&get, nullptr);
    temps_push(&name, nullptr);
    // the namespace is read once: a 400⌶ run by its functions names another
    nc.pocket = source_function(u"quadNC");
    at.pocket = source_function(u"quadAT");
    get.pocket = source_function(u"getValue");
    uint64_t count = name_list_count(as_pocket(pword(as_pocket(fn->pocket), list_word)));
    if (count > MAX_ASKED) count = MAX_ASKED;
    pocket* v = pocket_alloc(ET_NESTED, 1, count);
    memset(pocket_data(v), 0, (count ? count : 1) * sizeof(word));
    values->pocket = as_word(v);
    memset(table_class, NC_UNDEFINED, sizeof table_class);
    memset(compile_class, 0, sizeof compile_class);
    asked = unsigned(count);
    for (unsigned k = 0; k < count; k++) {
        if (local[k]) continue;
        if (name_list_constant(as_pocket(pocket_item(as_pocket(pword(as_pocket(fn->pocket), list_word)), k)))) continue;
        // without quadNC every non-local name is undefined
        if (!is_pocket_word(nc.pocket)) break;
        release_slot(&name.pocket);
        name.pocket = as_word(name_vector(fn, k));
        temps_node boxed;
        pocket* b = pocket_alloc(ET_NESTED, 0, 1);
        static_cast<word*>(pocket_data(b))[0] = as_word(add_ref(as_pocket(name.pocket)));
        temps_push(&boxed, b);
        word r = call(&nc, &boxed);
        double c = single_number(r);
        release_slot(&r);
        int tenths = std::isnan(c) ? -1 : int(std::lround(c * 10));
        if (tenths == 21 || tenths == 91) {
            table_class[k] = tenths == 21 ? NC_VARIABLE : NC_NAMESPACE;
            compile_class[k] = 1;
            if (is_pocket_word(get.pocket)) {
                r = call(&get, &name);
                // a simple scalar, or an enclosed simple array, is the value
                // the name may be compiled as
                if (is_pocket_word(r)) {
                    pocket* p = as_pocket(r);
                    word keep = 0;
                    if (simple(p) && pocket_rank(p) == 0) keep = as_word(add_ref(p));
                    else if (pocket_is_array(p) && pocket_kind_of(p) == KIND_NESTED_ARRAY && pocket_rank(p) == 0) {
                        word inner = static_cast<word*>(pocket_data(p))[0];
                        if (is_pocket_word(inner) && simple(as_pocket(inner))) keep = as_word(add_ref(as_pocket(inner)));
                    }
                    static_cast<word*>(pocket_data(as_pocket(values->pocket)))[k] = keep;
                }
                release_slot(&r);
            }
        } else if (tenths == 31 || tenths == 32 || tenths == 41 || tenths == 42) {
            bool op = tenths >= 41;
            table_class[k] = op ? NC_OPERATOR : NC_FUNCTION;
            if (is_pocket_word(at.pocket)) {
                r = call(&at, &boxed);
                compile_class[k] = uint8_t(attribute_class(r, op));
                release_slot(&r);
            }
            // a function or operator without a class is not known at all
            if (!compile_class[k]) table_class[k] = NC_UNDEFINED;
        }
        temps_pop(&boxed);
        release_slot(&boxed.pocket);
    }
    temps_pop(&name);
    release_slot(&name.pocket);
    temps_pop(&get);
    release_slot(&get.pocket);
    temps_pop(&at);
    release_slot(&at.pocket);
    temps_pop(&nc);
    release_slot(&nc.pocket);
}

unsigned bc_source_class(unsigned k) { return k < asked ? table_class[k] : unsigned(NC_UNDEFINED); }
unsigned bc_source_function_class(unsigned k) {
    return k < asked && table_class[k] == NC_FUNCTION ? compile_class[k] : 0;
}
unsigned bc_source_operator_class(unsigned k) {
    return k < asked && table_class[k] == NC_OPERATOR ? compile_class[k] : 0;
}
pocket* bc_source_constant(unsigned k) {
    if (k >= asked || !values || !is_pocket_word(values->pocket)) return nullptr;
    word v = static_cast<word*>(pocket_data(as_pocket(values->pocket)))[k];
    return is_pocket_word(v) ? as_pocket(v) : nullptr;
}
