// The decimal context of each thread: made on first use from one template,
// its status read and cleared in the five-condition form callers test.
#include <cstring>
#include "decquad.h"
#include "error.h"

namespace {

// decNumber here keeps its extended status set; callers see the five IEEE
// conditions, so each extended bit is folded onto the condition it belongs to.
struct status_fold { uint32_t raw; uint32_t bit; };
const status_fold status_folds[] = {
    {DEC_IEEE_754_Inexact, DEC_STATUS_INEXACT},
    {DEC_IEEE_754_Division_by_zero, DEC_STATUS_DIVISION_BY_ZERO},
    {DEC_IEEE_754_Underflow, DEC_STATUS_UNDERFLOW},
    {DEC_IEEE_754_Overflow, DEC_STATUS_OVERFLOW},
    {DEC_IEEE_754_Invalid_operation, DEC_STATUS_INVALID},
};

uint32_t fold(uint32_t raw) {
    uint32_t r = 0;
    for (const status_fold& f : status_folds)
        if (raw & f.raw) r |= f.bit;
    return r;
}
uint32_t unfold(uint32_t bits) {
    uint32_t r = 0;
    for (const status_fold& f : status_folds)
        if (bits & f.bit) r |= f.raw;
    return r;
}

// Every record starts as this template (made in place, so that a static
// initialiser elsewhere may already ask for its context).
void fill_from_template(decContext* c) {
    decContextDefault(c, DEC_INIT_DECIMAL128);   // 34 digits, 6144/-6143, half even, clamp
    c->traps = 0;
    c->status = 0;
}

// The record lives with the thread, so it can neither fail to be made nor
// outlive its thread; "installed" tells a fresh thread from one set up.
thread_local decContext thread_context;
thread_local bool thread_context_ready = false;

// The error dispatcher clears the error conditions of the interpreter thread.
const bool dispatcher_hooked = (error_services.dec_take_status = dec_take_status, true);

}  // namespace

decContext* dec_context() {
    if (!thread_context_ready) {
        fill_from_template(&thread_context);
        thread_context_ready = true;
    }
    return &thread_context;
}

decContext* dq_context() { return dec_context(); }

uint32_t dec_take_status() {
    decContext* c = dec_context();
    uint32_t raised = fold(c->status) & dec_status_error_mask;
    c->status &= ~unfold(dec_status_error_mask);
    return raised;
}
