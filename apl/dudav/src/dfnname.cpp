// Naming a dfn written in a defined function's lines: the named dfn gets a
// code body of its own, so it neither keeps the function's code alive nor
// depends on it, answers for itself (its own name and line numbers), and
// carries the time it was fixed.
//
// The lines are rebuilt from the dfn's text through the same fixing as ⎕FX
// of a dfn, so the new body is laid out and linked exactly like one fixed
// from text.
#include <cstring>
#include <ctime>
#include "dfn.h"
#include "display.h"
#include "evaluator.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "names.h"

namespace {

// The dfn's code is the body a defined function is running now.
bool written_in_running_function(pocket* d) {
    word code = pword(d, DW_CODE);
    if (code != code_register.pocket || pocket_kind_of(as_pocket(code)) != KIND_CODE_BODY) return false;
    // the nearest level: a running defined function, not a dfn (loop and
    // evaluation frames lie between)
    pocket* fn = si_top();
    while (fn && !is_dfn_frame(fn) && frame_class_of(fn) != FC_CONTEXT && frame_class_of(fn) != FC_BASE)
        fn = frame_link(fn);
    if (!fn || frame_class_of(fn) != FC_CONTEXT || frame_kind(fn) != CK_PENDENT) return false;
    word record = pword(fn, CF_FUNCTION);
    return is_pocket_word(record) && is_function_record(as_pocket(record)) &&
           as_word(record_body(as_pocket(record))) == code;
}

uint64_t name_length(pocket* node) {
    uint64_t n = 0;
    if (node->flags & SN_WIDE) {
        for (const char16_t* t = sn_name(node); *t; t++) n++;
    } else {
        for (const uint8_t* t = reinterpret_cast<const uint8_t*>(sn_name(node)); *t; t++) n++;
    }
    return n;
}

// The lines "name←{...", ..., "...}" as ⎕FX takes them: a vector of
// character vectors, from the dfn's text whose lines are joined by CR.
pocket* definition_lines(temps_node* dfn, temps_node* name) {
    temps_node text, lines;
    temps_push(&text, add_ref(as_pocket(dfn->pocket)));
    function_text_form_hook(&text.pocket);
    pocket* t = as_pocket(text.pocket);
    uint64_t tn = pocket_shape(t)[0];
    uint64_t count = 1;
    for (uint64_t i = 0; i < tn; i++) count += static_cast<const uint32_t*>(pocket_data(t))[i] == U'\r';
    temps_push(&lines, pocket_alloc(ET_NESTED, 1, count));
    memset(pocket_data(as_pocket(lines.pocket)), 0, count * sizeof(word));
    uint64_t from = 0;
    for (uint64_t k = 0; k < count; k++) {
        t = as_pocket(text.pocket);
        const uint32_t* src = static_cast<const uint32_t*>(pocket_data(t));
        uint64_t to = from;
        while (to < tn && src[to] != U'\r') to++;
        // the first line starts with the name and the arrow
        uint64_t nn = k == 0 ? name_length(as_pocket(name->pocket)) + 1 : 0;
        pocket* v = pocket_alloc(ET_WCHAR32, 1, nn + (to - from));
        uint32_t* out = static_cast<uint32_t*>(pocket_data(v));
        if (nn) {
            pocket* node = as_pocket(name->pocket);
            for (uint64_t i = 0; i + 1 < nn; i++)
                out[i] = (node->flags & SN_WIDE) ? sn_name(node)[i]
                                                 : reinterpret_cast<const uint8_t*>(sn_name(node))[i];
            out[nn - 1] = U'←';
        }
        src = static_cast<const uint32_t*>(pocket_data(as_pocket(text.pocket)));
        memcpy(out + nn, src + from, (to - from) * sizeof(uint32_t));
        static_cast<word*>(pocket_data(as_pocket(lines.pocket)))[k] = as_word(v);
        from = to + 1;
    }
    pocket* result = as_pocket(lines.pocket);
    temps_pop(&lines);
    temps_pop(&text);
    release_slot(&text.pocket);
    return result;
}

}  // namespace

uint64_t dfn_fix_stamp() {
    // whole seconds since 1970, 64 bits: no stamp runs out
    return uint64_t(time(nullptr));
}

void dfn_detach() {
    if (!is_dfn_pocket(Rarg.pocket) || !function_text_form_hook) return;
    pocket* d = as_pocket(Rarg.pocket);
    // a dfn fixed from text has lines of its own already; one assigned
    // inside a running dfn is nested in it, and sees that one's locals
    // through the shared code: it stays where it was written
    if (is_pocket_word(pword(d, DW_NAME_NODE)) || !written_in_running_function(d)) return;
    pocket* name = dfn_written_name(d);
    if (!name) return;

    temps_node hold_dfn, hold_name, hold_result;
    temps_push(&hold_dfn, d);  // Rarg's count moves here
    Rarg.pocket = 0;
    Rarg.cursor = Rarg.accessor = 0;
    temps_push(&hold_name, add_ref(name));
    temps_push(&hold_result, nullptr);
    hold_result.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.cursor = Rslt.accessor = 0;

    Rarg.pocket = as_word(definition_lines(&hold_dfn, &hold_name));
    defn_fix(0);
    release_register(Rarg);
    if (is_dfn_pocket(Rslt.pocket)) {
        pocket* made = as_pocket(Rslt.pocket);
        pword(made, DW_FIX_TIME) = dfn_fix_stamp();
        // the stamp's user: interning may move the record, which Rslt holds
        word user = interned_user_name();
        made = as_pocket(Rslt.pocket);
        release_slot(&pword(made, DW_FIX_USER));
        pword(made, DW_FIX_USER) = user;
        pword(made, DW_FLAGS) |= pword(as_pocket(hold_dfn.pocket), DW_FLAGS) & DF_STOPS;
        Rarg.pocket = Rslt.pocket;
        Rslt.pocket = 0;
        release_slot(&hold_dfn.pocket);
    } else {
        // text the fixing refuses: the dfn keeps the function's lines
        release_register(Rslt);
        Rarg.pocket = hold_dfn.pocket;
        hold_dfn.pocket = 0;
    }
    Rslt.pocket = hold_result.pocket;
    hold_result.pocket = 0;
    temps_pop(&hold_result);
    temps_pop(&hold_name);
    temps_pop(&hold_dfn);
    release_slot(&hold_name.pocket);
}
