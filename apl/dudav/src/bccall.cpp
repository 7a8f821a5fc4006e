// Calls of defined functions from compiled lines: the record of the line kept
// on the state indicator while the callee runs, and the line's continuation.
//
// A defined function leaves through the execution machine, so the compiled
// line cannot wait for it on the machine stack: its values (the slots) and the
// word it goes on from move into an operator-style frame above the caller's
// own frame, and the machine hands the callee's result to bc_call_resume as it
// hands an operand's result to an operator. Locals stay in their name nodes,
// so the callee sees and sets the caller's names as under the walk, and the
// line reads them again after the call.
#include "bytecode.h"
#include "error.h"
#include "evaluator.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "op.h"
#include "root.h"
#include "si.h"
#include "dfn.h"
#include "bcdfn.h"

namespace {

// Frame references: 1..n the slots, n+1 the compiled form the line runs
// from (a discard or recompilation meanwhile must not pull it away: the
// line ends in the code it started in); one plain word: the word index the
// line goes on from.
constexpr unsigned PLAIN_PC = 0;

}  // namespace

void bc_load_function(pocket* node) {
    word v = sn_value(node);
    bool ok = sn_class(node) == NC_FUNCTION && v;
    if (ok && is_pocket_word(v) && is_function_record(as_pocket(v))) {
        uint32_t h = record_header_flags(as_pocket(v));
        ok = (h & HF_RIGHT) && !(h & (HF_LEFT_OPERAND | HF_RIGHT_OPERAND));
    } else if (ok && is_dfn_pocket(v)) {
        ok = pword(as_pocket(v), DW_KIND) == 2;
    }
    if (!ok) signal_error(ERR_SYNTAX, 469, 0, "optimise_execbc", 187);
    release_slot(&PFUNCTION);
    if (is_pocket_word(v)) add_ref(as_pocket(v));
    PFUNCTION = v;
}

void bc_load_niladic(pocket* node) {
    word v = sn_value(node);
    bool ok = sn_class(node) == NC_FUNCTION && is_pocket_word(v) && is_function_record(as_pocket(v)) &&
              !(record_header_flags(as_pocket(v)) & (HF_RIGHT | HF_LEFT_OPERAND | HF_RIGHT_OPERAND));
    if (!ok) signal_error(ERR_SYNTAX, 469, 0, "optimise_execbc", 187);
    release_slot(&PFUNCTION);
    PFUNCTION = as_word(add_ref(as_pocket(v)));
}

void bc_call(temps_node* form, temps_node* slots, unsigned nslots, uint32_t resume_pc, bool wanted, bool niladic,
             bool keep_rarg) {
    pocket* f = operator_frame_push(BC_CALL_FRAME_KIND, nslots + 1 + keep_rarg, 1);
    of_plain(f, PLAIN_PC) = resume_pc;
    if (keep_rarg) {
        of_ref(f, nslots + 1) = Rarg.pocket;
        Rarg.pocket = 0;
        Rarg.accessor = 0;
    }
    for (unsigned i = nslots; i-- > 0;) {
        of_ref(f, i + 1) = slots[i].pocket;
        slots[i].pocket = 0;
        temps_pop(&slots[i]);
    }
    of_ref(f, nslots + 1 + keep_rarg) = form->pocket;
    form->pocket = 0;
    temps_pop(form);
    result_expected = wanted;
    // a niladic function runs as the walk runs it when it reads the name
    if (niladic) call_defined_function(0);
    apply_function(0);
    // it returned at once (a primitive or derived function without defined code)
    temps_push(form, nullptr);
    for (unsigned i = 0; i < nslots; i++) temps_push(&slots[i], nullptr);
    bc_call_take_back(form, slots, nslots);
}

pocket* bc_call_form() {
    pocket* f = operator_frame_top(BC_CALL_FRAME_KIND);
    pocket* form = as_pocket(of_ref(f, unsigned(pword(f, 4)) - 1));
    if (static_cast<const int32_t*>(pocket_data(form))[0] == BC_VERSION) return form;
    // a line left waiting in an image whose code was of another version: its
    // words mean nothing now; the line stops here, and runs again walked
    bool dfn = is_dfn_frame(frame_link(f));
    operator_frame_pop();
    signal_error(ERR_INTERNAL, 470, 0, "optimise_execbc", dfn ? 357 : 417);
}

uint32_t bc_call_take_back(temps_node* form, temps_node* slots, unsigned nslots) {
    pocket* f = operator_frame_top(BC_CALL_FRAME_KIND);
    for (unsigned i = 0; i < nslots; i++) {
        slots[i].pocket = of_ref(f, i + 1);
        of_ref(f, i + 1) = 0;
    }
    unsigned last = unsigned(pword(f, 4)) - 1;
    form->pocket = of_ref(f, last);
    of_ref(f, last) = 0;
    if (last > nslots + 1) {
        // a value kept over the call for the word the line goes on from
        release_register(Rarg);
        Rarg.pocket = of_ref(f, nslots + 1);
        of_ref(f, nslots + 1) = 0;
    }
    uint32_t pc = uint32_t(of_plain(f, PLAIN_PC));
    operator_frame_pop();
    return pc;
}

void bc_call_resume() {
    pocket* frame = frame_link(operator_frame_top(BC_CALL_FRAME_KIND));
    release_register(Larg);
    release_register(Rarg);
    // a compiled dfn's run waits in its own frame
    if (is_dfn_frame(frame)) bc_dfn_framed_resume();
    int64_t next = bc_run_resumed(frame);
    pword(si_top(), CF_LINE) = uint64_t(next);
    bc_lines_go_on();
}

int bc_default_getter() {
    bool selected = false;
    word g = oo_default_bracket_compiled(Larg.pocket, &selected);
    pocket* fn = g ? defined_function_of(g) : nullptr;
    if (!fn) return 0;
    release_slot(&PFUNCTION);
    PFUNCTION = as_word(add_ref(fn));
    release_register(Larg);
    if (selected) {
        // the getter has the items: the bracket's own go
        release_register(Rarg);
        while (si_top() && frame_class_of(si_top()) == FC_INDEX_ITEM) {
            pocket* f = si_unlink_top();
            word v = pword(f, 4);
            heap_free_block(pw(f));
            release_slot(&v);
        }
        return 1;
    }
    return 2;
}

void bc_default_value() {
    release_register(Larg);
    Larg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
}
