// The state-indicator commands: )SI, )SINL, and )RESET with its synonym )SIC.
#include "error.h"
#include "exec.h"
#include "fncall.h"
#include "heap.h"
#include "names.h"
#include "si.h"
#include "wrapcall.h"
#include "syscmd.h"

void si_command(char32_t*) { si_list_command(); }
void sinl_command(char32_t*) { sinl_list_command(); }

// Empties the state indicator: every suspended and pendent function goes,
// each localised name gets its outer value back.
void release_thread_context(int compact_heap) {
    pocket* top = si_top();
    if (top && frame_class_of(top) == FC_CONTEXT) {
        word saved = pword(top, CF_SPACE);
        if (is_pocket_word(saved) && space_of_ref(saved) && space_of_ref(saved) != current_space())
            set_current_space(saved);
    }
    // with a target the cut passes every suspension down to the session base,
    // or in an APL thread down to the thread's boundary (the thread then ends),
    // or down to a call whose caller outside waits for it
    pocket* base = si_top();
    while (base && frame_class_of(base) != FC_BASE &&
           !(frame_class_of(base) == FC_MISC && frame_kind(base) == MK_THREAD_BOUNDARY) &&
           !frame_is_waiting_call(base))
        base = frame_link(base);
    if (base) si_cut_back(base);
    release_slot(&root_slot(RS_ERROR_CONTEXT));
    if (compact_heap) compact(0, -1);
}

// A waiting caller gets control back at once: its call is abandoned.
void reset_command(char32_t*) {
    release_thread_context(1);
    if (si_top() && frame_is_waiting_call(si_top())) abort_to_top_level(-1);
}
