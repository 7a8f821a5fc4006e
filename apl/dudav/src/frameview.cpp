// Uniform accessors over defined-function frames and dfn frames.
#include "frameview.h"
#include "dfn.h"
#include "fnbody.h"
#include "names.h"

namespace {

// A defined function's frame: suspended or pendent, with its function.
inline bool is_function_frame(const pocket* f) {
    if (frame_class_of(f) != FC_CONTEXT) return false;
    unsigned k = frame_kind(f);
    if (k != CK_SUSPENDED && k != CK_PENDENT) return false;
    word fn = pword(const_cast<pocket*>(f), CF_FUNCTION);
    return is_pocket_word(fn) && is_function_record(as_pocket(fn));
}

// Makes no check of its own. The caller must first have had true from is_function_frame, which
// proves that the word is a pocket holding a function record.
inline pocket* function_of(pocket* f) { return as_pocket(pword(f, CF_FUNCTION)); }

// Only the large form of a context frame has room for a tracer key.
inline bool has_key_word(pocket* f) { return pocket_block_words(f) == CONTEXT_FRAME_WORDS; }

bool is_thread_boundary(const pocket* f) {
    if (frame_class_of(f) != FC_MISC) return false;
    unsigned k = frame_kind(f);
    return k == MK_THREAD_BOUNDARY || k == MK_THREAD_BOUNDARY2;
}

}  // namespace

bool frame_is_function(pocket* frame) { return is_function_frame(frame) || is_dfn_frame(frame); }

// A dfn frame carries its code itself, while a function frame reaches it through its function
// record. For other frames nullptr comes back, which frame_line_count turns into 0 lines.
pocket* frame_code(pocket* frame) {
    if (is_dfn_frame(frame)) return as_pocket(pword(frame, DW_CODE));
    if (is_function_frame(frame)) return record_body(function_of(frame));
    return nullptr;
}

pocket* frame_owner_function(pocket* frame) {
    if (is_function_frame(frame)) return function_of(frame);
    if (!is_dfn_frame(frame)) return nullptr;
    return find_scope_frame(frame, 0);
}

pocket* frame_scope_function(pocket* frame) { return frame_owner_function(frame); }

// A function record goes straight to its node. A dfn record must first pass the hook, so the
// answer is nullptr when the hook is not installed as well as when it finds no node.
pocket* frame_function_name(pocket* frame) {
    pocket* owner = frame_owner_function(frame);
    if (!owner) return nullptr;
    // an unnamed dfn has no node: asking the binder would be a system error
    if (is_dfn_record(owner) && !(dfn_record_name_node_hook && dfn_record_name_node_hook(owner))) return nullptr;
    return function_value_node(owner);
}

bool frame_name_holds_owner(pocket* frame, pocket* node) {
    pocket* owner = frame_owner_function(frame);
    // A null node counts as holding 0, which is no pocket, so the answer is false.
    word value = node ? sn_value(node) : 0;
    if (!owner || !is_pocket_word(value)) return false;
    pocket* held = as_pocket(value);
    if (held == owner) return true;
    return !is_function_record(owner) && is_dfn_record(held) && pword(held, DW_CODE) == pword(owner, DW_CODE);
}

int64_t frame_current_line(pocket* frame) {
    if (is_dfn_frame(frame)) return dfn_frame_line(frame);
    if (is_function_frame(frame)) return int64_t(pword(frame, CF_LINE));
    return 0;
}

int64_t frame_line_count(pocket* frame) {
    pocket* code = frame_code(frame);
    if (!code) return 0;
    if (pocket_kind_of(code) == KIND_CODE_BODY) return body_line_count(code);
    // Code that is not a body with counted lines is taken as a single line.
    return 1;
}

// A dfn frame gets a flag bit, but a function frame changes its kind. Both kinds satisfy
// is_function_frame, so the frame is still recognised afterwards.
void frame_mark_suspended(pocket* frame) {
    if (is_dfn_frame(frame)) frame->flags |= DFN_SUSPENDED;
    else if (is_function_frame(frame)) set_frame_kind(frame, CK_SUSPENDED);
}

bool frame_is_suspended(pocket* frame) {
    if (is_dfn_frame(frame)) return (dfn_flags(frame) & DFN_SUSPENDED) != 0;
    return is_function_frame(frame) && frame_kind(frame) == CK_SUSPENDED;
}

void frame_request_refresh(pocket* frame) {
    if (is_dfn_frame(frame)) pword(frame, DW_FLAGS) |= DF_TRACE_REFRESH;
    else if (is_function_frame(frame)) frame->flags |= CONTEXT_TRACE_REFRESH;
}

// In a dfn frame the key shares its word with other bits: those are kept, and key bits outside the
// mask are dropped. A function frame without the key word ignores the call, and frame_tracer_key
// goes on giving 0 for it.
void frame_set_tracer_key(pocket* frame, word key) {
    if (is_dfn_frame(frame))
        pword(frame, DW_TRACER) = (pword(frame, DW_TRACER) & ~DW_TRACER_KEY_MASK) | (key & DW_TRACER_KEY_MASK);
    else if (is_function_frame(frame) && has_key_word(frame))
        pword(frame, CF_TRACE_KEY) = key;
}

word frame_tracer_key(pocket* frame) {
    if (is_dfn_frame(frame)) return pword(frame, DW_TRACER) & DW_TRACER_KEY_MASK;
    if (is_function_frame(frame) && has_key_word(frame)) return pword(frame, CF_TRACE_KEY);
    return 0;
}

unsigned frame_stop_setting(pocket* frame) {
    if (is_dfn_frame(frame)) return unsigned((pword(frame, DW_FLAGS) & DF_STOP_SETTING) >> DF_STOP_SETTING_SHIFT);
    // The flag belongs to the function record, so all frames running that function give the same
    // answer.
    if (is_function_frame(frame)) return (function_of(frame)->flags & FR_NO_SUSPEND) ? 1 : 0;
    return 0;
}

pocket* traceable_frame(int64_t n) {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (is_thread_boundary(f)) return nullptr;
        // a primitive's compiled text is never shown: the user called the primitive
        bool fits = is_dfn_frame(f) ? !(dfn_flags(f) & (DFN_TAIL_POP | DFN_NO_SUSPEND)) && !(pword(f, DW_FLAGS) & DF_INTERNAL)
                                    : is_function_frame(f) && has_key_word(f);
        // The count goes down only on frames that fit, as && skips n-- for the others. With n = 1
        // the first fitting frame lowers n to 0 and the second is returned. A negative n moves
        // away from 0 and ends in nullptr.
        if (fits && n-- == 0) return f;
    }
    return nullptr;
}

// This walk passes thread boundaries and counts dfn and function frames that traceable_frame
// leaves out, so a position from here need not be a valid n there.
int64_t frame_index_of_key(word key) {
    int64_t i = 0;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (!frame_is_function(f)) continue;
        if (key && frame_tracer_key(f) == key) return i;
        i++;
    }
    // Three frames without the key give 2, the outermost one; no frames at all give -1. A key of 0
    // ends here too.
    return i - 1;
}

pocket* window_frame(word key) {
    // Frames without a key report 0, so a search for 0 would stop at the first of them.
    if (!key) return nullptr;
    for (pocket* f = si_top(); f; f = frame_link(f))
        if (frame_is_function(f) && frame_tracer_key(f) == key) return f;
    return nullptr;
}
