// Keeping and restoring the calling line around APL code run from C, and
// passing on the error that code did not trap.
#include "callline.h"
#include "dmx.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "op.h"
#include "si.h"

namespace {
enum { LINE_CODE = 1, LINE_NAMES, LINE_TOKEN, LINE_REFS = LINE_TOKEN };
enum { LINE_CURSOR, LINE_PLAIN_TOKEN, LINE_PLAIN };
constexpr int32_t MSG_AS_GIVEN = 37;   // "%ls": the message text passed on unchanged
}  // namespace

void calling_line_keep(unsigned code) {
    pocket* f = operator_frame_push(code, LINE_REFS, LINE_PLAIN);
    of_plain(f, LINE_CURSOR) = cursor_offset(code_register.pocket, code_register.cursor);
    if (is_pocket_word(code_register.pocket)) of_ref(f, LINE_CODE) = as_word(add_ref(as_pocket(code_register.pocket)));
    if (is_pocket_word(name_table_register)) of_ref(f, LINE_NAMES) = as_word(add_ref(as_pocket(name_table_register)));
    if (is_pocket_word(next_token_register)) of_ref(f, LINE_TOKEN) = as_word(add_ref(as_pocket(next_token_register)));
    else of_plain(f, LINE_PLAIN_TOKEN) = next_token_register;
}

void calling_line_restore(unsigned code) {
    pocket* f = operator_frame_top(code);
    release_register(code_register);
    code_register.pocket = of_ref(f, LINE_CODE);
    of_ref(f, LINE_CODE) = 0;
    code_register.cursor = cursor_from_offset(code_register.pocket, of_plain(f, LINE_CURSOR));
    release_slot(&name_table_register);
    name_table_register = of_ref(f, LINE_NAMES);
    of_ref(f, LINE_NAMES) = 0;
    release_slot(&next_token_register);
    next_token_register = of_ref(f, LINE_TOKEN) ? of_ref(f, LINE_TOKEN) : of_plain(f, LINE_PLAIN_TOKEN);
    of_ref(f, LINE_TOKEN) = 0;
    operator_frame_pop();
}

void calling_line_check_kept(int64_t depth, int error) {
    if (si_frame_count >= depth) return;
    // the caller's own clean-up runs, as an error passing it would run it
    if (one_shot_error_hook) {
        error_hook_fn hook = one_shot_error_hook;
        one_shot_error_hook = nullptr;
        hook(uint32_t(error ? error : -1));
    }
    abort_to_top_level(error ? error : -1);
}

void signal_uncaught_error(int error, const char* source, int line, bool as_raised) {
    if (error <= 0 || error >= 32768) abort_to_top_level(error);
    static char16_t message[256];  // outlives the jump of signal_error
    message[0] = 0;
    word r = *dmx_record_slot();
    if (is_pocket_word(r) && is_pocket_word(pword(as_pocket(r), DMX_MESSAGE))) {
        pocket* m = as_pocket(pword(as_pocket(r), DMX_MESSAGE));
        const char16_t* t = static_cast<const char16_t*>(pocket_data(m));
        uint64_t n = pocket_element_count(m), k = 0;
        for (; k < n && k + 1 < sizeof message / sizeof *message && t[k]; k++) message[k] = t[k];
        message[k] = 0;
    }
    // ⎕DMX then describes the error as it was raised
    word context = as_raised && is_pocket_word(r) ? pword(as_pocket(r), DMX_CONTEXT) : 0;
    if (is_pocket_word(context) && frame_class_of(as_pocket(context)) == FC_CONTEXT &&
        is_pocket_word(pword(as_pocket(context), CF_WORD4))) {
        release_slot(&root_slot(RS_PENDING_SIGNAL));
        root_slot(RS_PENDING_SIGNAL) = as_word(add_ref(as_pocket(pword(as_pocket(context), CF_WORD4))));
    }
    signal_error(uint32_t(error), MSG_AS_GIVEN, 0, source, line, message);
}
