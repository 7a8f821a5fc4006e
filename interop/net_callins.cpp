// Calls from .NET into APL: the bridge runs an APL function by name (an
// event handler, a delegate) in the middle of a call of its own. The
// expression that made that call waits aside while the function runs; an
// error the function does not trap goes back to the bridge as a code.
#include "net_objects.h"
#include "oo.h"
#include "net_calls.h"
#include "arrutil.h"
#include "error.h"
#include "evaluator.h"
#include "names.h"
#include "root.h"
#include "structural.h"
#include "wrapcall.h"
#include "../gui/gui_model.h"

extern pocket* (*oo_member_search_hook)(pocket* symbol);

namespace {

constexpr uint64_t NAME_UNITS = 1024;   // longer names are not looked for
constexpr int EXCEPTION_ERROR = 90;

constexpr int SPACE_DEPTH = 256;        // enclosing namespaces searched for a handler

bool function_node(pocket* node) {
    return node && sn_class(node) == NC_FUNCTION && is_pocket_word(sn_value(node));
}

uint64_t length16(const char16_t* s) {
    uint64_t n = 0;
    while (s[n] && n < NAME_UNITS) n++;
    return n;
}

}  // namespace

int net_callins_running = 0;

intptr_t net_run_function(int32_t n, const char16_t* name, word* slot) {
    if (!name) return -1;
    uint64_t len = length16(name);
    if (!len || len >= NAME_UNITS) return -1;
    temps_node argument;
    temps_push(&argument, nullptr);
    if (slot) {
        argument.pocket = *slot;   // the count moves in
        *slot = 0;
    }
    // the registers of the expression that called .NET wait aside
    temps_node parked[3], function;
    registers_park(parked, REG_LARG, 3);
    temps_push(&function, nullptr);
    function.pocket = PFUNCTION;
    PFUNCTION = 0;
    push_space_frame();
    intptr_t answer = -1;
    pocket* ns = n ? gui_space_of_object(n) : nullptr;
    if (n && ns) set_current_space(as_word(ns));
    pocket* node = (!n || ns) ? symbol_lookup(name, len, ET_WCHAR16, lookup_no_insert, 0) : nullptr;
    // an instance's functions are its class's: the member search finds them
    if (n && ns && !function_node(node) && is_instance_space(ns) && oo_member_search_hook) {
        pocket* m = oo_member_search_hook(symbol_lookup(name, len, ET_WCHAR16, new_symbol_node, 0));
        if (function_node(m)) node = m;
    }
    // a handler the object's own namespace lacks is the one of the
    // namespace the object was made in, or of one around that
    for (int depth = 0; n && ns && !function_node(node) && depth < SPACE_DEPTH; depth++) {
        ns = space_parent(current_space());
        if (!ns) break;
        set_current_space(as_word(ns));
        node = symbol_lookup(name, len, ET_WCHAR16, lookup_no_insert, 0);
    }
    if (function_node(node)) {
        // looked up from the current namespace: the one that holds it runs it
        if (!n)
            if (pocket* owner = node_owner_space(node)) set_current_space(as_word(owner));
        error_hook_fn hook = one_shot_error_hook;
        one_shot_error_hook = nullptr;
        if (is_pocket_word(argument.pocket)) nested_content_kind(&argument.pocket);
        Rarg.pocket = argument.pocket;
        argument.pocket = 0;
        PFUNCTION = as_word(add_ref(as_pocket(sn_value(node))));
        uint8_t expected = result_expected;
        result_expected = 0;
        net_callins_running++;
        int error = run_now_guarded_call(CALLER_BRIDGE);
        net_callins_running--;
        result_expected = expected;
        if (!error && is_pocket_word(Rslt.pocket) && slot) {
            squeeze_array(as_pocket(Rslt.pocket));
            *slot = Rslt.pocket;   // the count moves out
            Rslt.pocket = 0;
            Rslt.accessor = 0;
        }
        release_register(Rslt);
        release_register(Rarg);
        release_register(Larg);
        release_slot(&PFUNCTION);
        one_shot_error_hook = hook;
        answer = !error ? 1 : error == EXCEPTION_ERROR ? reinterpret_cast<intptr_t>(net_exception_handle()) : 0;
    }
    pop_space_frame();
    PFUNCTION = function.pocket;
    function.pocket = 0;
    temps_pop(&function);
    registers_unpark(parked, REG_LARG, 3);
    temps_pop(&argument);
    release_slot(&argument.pocket);
    return answer;
}
