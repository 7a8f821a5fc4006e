// The execution services of plug-in libraries: a primitive applied to arrays
// the library holds, ⎕IO and ⎕PP, error texts, the interrupt test and the
// translation between ⎕AV positions and 16-bit characters.
#include "enclose.h"
#include "evaluator.h"
#include "match.h"
#include "plugin_entries.h"
#include "quadavu.h"
#include "si.h"
#include "sysvars.h"
#include "tokens.h"
#include "util.h"

namespace {

// Lets plug-in libraries run interpreter operations through C entry points. A primitive call is
// packed into an apply_request that apply_body carries out on the interpreter's own registers,
// saved first and restored afterwards. When the caller asks for trapping, plugin_trapped runs that
// body and calls apply_failed after an error. Character translation into ⎕AV positions uses the
// same trap with its own chain, while the other services work directly.
constexpr const char* SOURCE = "plugin";
constexpr unsigned CODE_QUAD_VFI = 145;

plugin_error_frame* apply_chain = nullptr;
plugin_error_frame* translation_chain = nullptr;

struct apply_request {
    uint64_t code;
    int32_t level;
    word* left;
    word* right;
    word* axis;
    word* result;
    // Stays 0 until the registers are saved, which tells apply_failed whether there is anything to
    // restore.
    int64_t registers_depth;  // the state indicator's depth with the saved registers on top
};

// The added reference is the register's own, so releasing the register later leaves the caller's
// slot intact.
word counted_slot_value(const word* slot) {
    word v = slot[0];
    if (is_pocket_word(v)) add_ref(as_pocket(v));
    return v;
}

void apply_body(void* context) {
    apply_request* r = static_cast<apply_request*>(context);
    push_registers_frame(1, 10);
    // Taken between the two pushes: the evaluation frame and whatever the primitive stacks lie
    // above this depth, the saved registers at it.
    r->registers_depth = si_frame_count;
    push_eval_frame(0);
    if (r->left) Larg.pocket = counted_slot_value(r->left);
    if (r->axis) {
        release_slot(&axis_register);
        axis_register = counted_slot_value(r->axis);
    }
    if (!is_pocket_word(r->right[0])) signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
    Rarg.pocket = counted_slot_value(r->right);
    int level = r->level < 0 ? current_migration_level() : r->level;
    // Tests the register, not the left pointer, so a left slot without a pocket word counts as
    // monadic.
    bool dyadic = is_pocket_word(Larg.pocket);
    switch (r->code) {
    // The migration level swaps ↑ and ⊃: at level 1 ↑ mixes and ⊃ takes the first, at level 2 the
    // reverse. A left argument is dropped.
    case TK_UP_ARROW:
        release_register(Larg);
        if (level < 2) mix_handler();
        else first_handler();
        break;
    case TK_EPSILON:
        release_register(Larg);
        if (level < 1) type_of();
        else enlist();
        break;
    case TK_RIGHT_SHOE:
        release_register(Larg);
        if (level < 2) first_handler();
        else mix_handler();
        break;
    case TK_LEFT_SHOE:
        if (dyadic) {
            if (level >= 3) partition_ml3();
            else partitioned_enclose();
            break;
        }
        // Monadic ⊂ takes the general route, where the requested level plays no part.
        [[fallthrough]];
    case TK_COMMA: case TK_IOTA: case TK_DOWN_ARROW: case TK_DOWN_GRADE: case TK_UP_GRADE: case TK_TRANSPOSE:
    case TK_CIRCLE_STILE: case TK_CIRCLE_BAR: case TK_FORMAT: case CODE_QUAD_VFI:
        PFUNCTION = r->code;
        apply_function(0);
        break;
    default:
        signal_error(ERR_NONCE, 0, 0, SOURCE, __LINE__);
    }
    *r->result = Rslt.pocket;
    // The reference now belongs to the caller's slot, so the register must not keep it too. An
    // error before this point leaves that slot unwritten.
    Rslt.pocket = 0;
    Rslt.cursor = Rslt.accessor = 0;
    release_slot(&axis_register);
    release_register(Larg);
    release_register(Rarg);
    si_discard_frame();
    pop_registers_frame(1, 10);
}

// A failed application leaves its frames above the saved registers: they go,
// and the interpreter's registers come back as the call found them.
void apply_failed(void* context) {
    apply_request* r = static_cast<apply_request*>(context);
    release_slot(&axis_register);
    if (!r->registers_depth) return;
    while (si_frame_count > r->registers_depth) {
        int64_t before = si_frame_count;
        pocket* target = si_top();
        // Follows one link per surplus frame: with 8 frames and a saved depth of 5, three links
        // lead to the registers frame.
        for (int64_t k = si_frame_count; k > r->registers_depth && target; k--) target = frame_link(target);
        si_cut_back(target);
        // A cut that removes nothing would otherwise repeat forever.
        if (si_frame_count == before) break;
    }
    if (si_frame_count == r->registers_depth) pop_registers_frame(1, 10);
}

struct translation_request {
    uint8_t* destination;
    const char16_t* source;
    uint64_t count;
    uint64_t written;
};

// A character without a position ends the conversion: what came before it
// stands, and no error goes further.
void translation_body(void* context) {
    translation_request* t = static_cast<translation_request*>(context);
    const avu_table_record* r = avu_table_stack(AVU_PUSH);
    for (uint64_t i = 0; i < t->count; i++) {
        uint32_t c = t->source[i];
        int lo = 0, hi = int(AVU_SIZE) - 1, found = -1;
        // Binary search over positions ordered by character code; the result is the ⎕AV position,
        // not the rank in that order.
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            uint32_t code = r->codes[r->sorted_index[mid]];
            if (code == c) {
                found = r->sorted_index[mid];
                break;
            }
            if (code < c) lo = mid + 1;
            else hi = mid - 1;
        }
        // If the third of five characters has no position, written stays 2 and the rest of the
        // destination is untouched.
        if (found < 0) break;
        t->destination[i] = uint8_t(found);
        t->written = i + 1;
    }
    avu_stack_pop();
}

}  // namespace

extern "C" {

// Returns 0 on success or, when trapped, the error number. Untrapped errors go to whatever handler
// is already in force.
int32_t plugin_apply_primitive(uint64_t code, int32_t level, word* left, word* right, word* axis, word* result,
                               uint8_t trapped) {
    apply_request r{code, level, left, right, axis, result, 0};
    if (!trapped) {
        apply_body(&r);
        return 0;
    }
    return plugin_trapped(&apply_chain, true, apply_body, apply_failed, &r);
}

int32_t plugin_io_and_pp(int32_t* io, int32_t* pp) {
    if (io) *io = index_origin();
    if (pp) *pp = current_pp();
    return 0;
}

// Returns the message's full length whatever the buffer's size, or 0 when the number has no text.
uint64_t plugin_error_text(int32_t n, char16_t* buffer, uint64_t length) {
    const char16_t* text = error_message_text(uint32_t(n));
    uint64_t k = text ? error_message_length : 0;
    plugin_copy_text(buffer, length, text, k);
    return k;
}

// Only reports the interrupt; the pending flag stays set.
int32_t plugin_interrupt_pending() { return strong_interrupt_pending && interrupts_allowed ? 1 : 0; }

void plugin_no_op() {}

uint64_t plugin_av_to_wide(char16_t* destination, const uint8_t* source, uint64_t count) {
    const avu_table_record* r = avu_table_stack(AVU_PUSH);
    // Codes above 16 bits lose their upper part: 0x12345 becomes 0x2345.
    for (uint64_t i = 0; i < count; i++) destination[i] = char16_t(r->codes[source[i]] & 0xFFFF);
    avu_stack_pop();
    return count;
}

uint64_t plugin_wide_to_av(uint8_t* destination, const char16_t* source, uint64_t count) {
    translation_request t{destination, source, count, 0};
    // The error number is dropped, so a caller notices a stop only by a return value below count.
    plugin_trapped(&translation_chain, false, translation_body, nullptr, &t);
    return t.written;
}

}  // extern "C"
