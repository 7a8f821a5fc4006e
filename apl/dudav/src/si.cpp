// State-indicator frames: the push and pop operations, the per-line registers
// that frames save, and the searches for execution levels.
#include "si.h"
#include <cstring>
#include "error.h"
#include "exec.h"
#include "heap.h"

// Registers that context frames save beside the argument registers.
word name_table_register = 0;
word next_token_register = 0;
uint8_t line_state[24] = {};

void (*profile_push_hook)(pocket* frame) = nullptr;

// The first workspace's base frame; the workspace clear sets it again.
int64_t si_frame_count = 1;
int64_t si_least_count = 0;
uint64_t si_reshapes = 0;

void si_link_frame(pocket* f) {
    pword(f, 3) = si_head;
    si_head = as_word(f);
    si_frame_count++;
}

pocket* si_unlink_top() {
    pocket* f = si_top();
    si_head = pword(f, 3);
    pword(f, 3) = 0;
    si_frame_count--;
    if (si_frame_count < si_least_count) si_least_count = si_frame_count;
    return f;
}

// Takes the block, sets the tag, links it. Only then may the caller write the
// payload: a failing getspace signals before anything is linked. Word 4 is
// cleared so that a frame whose count the caller has not yet written holds
// no entries for a walker to follow.
pocket* push_frame_by_class(uint64_t size_words, unsigned cls, unsigned kind) {
    word* b = getspace(size_words);
    b[2] = (b[2] & ~word(0xFFFF)) | frame_tag_of(cls, kind & 0xFF);
    b[1] = 1;
    if (size_words > 4) b[4] = 0;
    pocket* f = as_pocket(word(b));
    si_link_frame(f);
    return f;
}

void push_eval_frame(unsigned kind) {
    word* w = pw(push_frame_by_class(EVAL_FRAME_WORDS, FC_EVAL, kind));
    // Moved, not copied: the frame takes the references; cursors stay.
    w[EF_LARG] = Larg.pocket;
    Larg.pocket = 0;
    Larg.accessor = 0;
    w[EF_RARG] = Rarg.pocket;
    Rarg.pocket = 0;
    Rarg.accessor = 0;
    w[EF_PFUNCTION] = PFUNCTION;
    PFUNCTION = 0;
    w[EF_SPARE] = 0;
    w[EF_UNSET] = 0;
    memcpy(&w[EF_LINE_STATE], line_state, sizeof line_state);
    line_state[LS_EVAL_CLEARED] = 0;
}

static inline word counted(word v) {
    if (is_pocket_word(v)) add_ref(as_pocket(v));
    return v;
}

void push_context_frame(unsigned kind) {
    pocket* f = push_frame_by_class(CONTEXT_FRAME_WORDS, FC_CONTEXT, kind);
    f->flags = (f->flags & ~uint64_t(0xF0000000)) | CONTEXT_FULL_FORM;
    word* w = pw(f);
    w[CF_WORD4] = 0;
    w[CF_LINE] = 0;
    w[CF_FUNCTION] = 0;
    w[CF_CODE] = code_register.pocket;
    w[CF_CURSOR] = cursor_offset(code_register.pocket, code_register.cursor);
    code_register.pocket = 0;
    code_register.cursor = 0;
    code_register.accessor = 0;
    w[CF_NAME_TABLE] = name_table_register;
    name_table_register = 0;
    w[CF_UNSET] = 0;
    w[CF_NEXT_TOKEN] = next_token_register;
    next_token_register = 0;
    w[CF_SPACE] = counted(root_slot(RS_CURRENT_SPACE));
    for (int i = CF_MONITOR; i < CF_LINE_STATE; i++) w[i] = 0;
    memcpy(&w[CF_LINE_STATE], line_state, sizeof line_state);
    w[CF_CURRENT_OBJECT] = counted(root_slot(RS_PENDING_INSTANCE));
    line_state[LS_CONTEXT_CLEARED] = 0;
    if ((kind == CK_SUSPENDED || kind == CK_PENDENT) && profile_push_hook) profile_push_hook(f);
}

// The whole payload is cleared, not only the counted words, so a later count
// raise never exposes stale words to the walkers.
static void init_slots(word* b, uint64_t capacity, uint64_t count) {
    b[4] = count;
    memset(&b[MISC_HEADER_WORDS], 0, capacity * sizeof(word));
}

pocket* push_slots_frame(unsigned kind, uint64_t capacity, uint64_t count) {
    pocket* f = push_frame_by_class(capacity + MISC_HEADER_WORDS, FC_MISC, kind);
    init_slots(pw(f), capacity, count);
    return f;
}

pocket* new_slots_frame(unsigned kind, uint64_t capacity, uint64_t count) {
    word* b = getspace(capacity + MISC_HEADER_WORDS);
    b[2] = (b[2] & ~word(0xFFFF)) | frame_tag_of(FC_MISC, kind & 0xFF);
    b[1] = 1;
    b[3] = 0;
    init_slots(b, capacity, count);
    return as_pocket(word(b));
}

int push_marker_frame() {
    push_slots_frame(MK_MARKER, 0, 0);
    return 1;
}

void pop_marker_frame() {
    pocket* f = si_top();
    while (f && frame_tag(f) != frame_tag_of(FC_MISC, MK_MARKER)) f = frame_link(f);
    if (!f) return;
    // The cut-back stops early only at the session base; pop nothing then.
    if (si_cut_back(f) == si_top()) pop_frame();
}

void push_ref_frame(word* slot) {
    pocket* f = push_slots_frame(MK_VALUE, 1, 1);
    frame_payload(f)[0] = counted(*slot);
}

// A plain value is kept outside the counted words (count 0), so no release
// walk ever takes it for a pocket.
void push_value_frame(word value) {
    pocket* f = push_slots_frame(MK_VALUE, 1, 0);
    frame_payload(f)[0] = value;
}

word pop_value_frame() {
    pocket* f = si_top();
    word v = frame_payload(f)[0];
    frame_payload(f)[0] = 0;
    pword(f, 4) = 0;
    pop_frame();
    return v;
}

pocket* push_hold_frame(word* slot) {
    pocket* f = push_slots_frame(MK_HOLD, 1, 1);
    word v = *slot;
    *slot = 0;
    frame_payload(f)[0] = v;
    return as_pocket(v);
}

// Unlinks the top frame and frees its block without any release walk.
static void unlink_and_free_top() { heap_free_block(pw(si_unlink_top())); }

void pop_hold_frame(word* out) {
    pocket* f = si_top();
    *out = frame_payload(f)[0];
    frame_payload(f)[0] = 0;
    unlink_and_free_top();
}

pocket* pop_hold_frame_release(word* slot) {
    pop_hold_frame(slot);
    pocket* p = as_pocket(*slot);
    release_slot(slot);
    return p;
}

// Register index i is register slot i + 1: index 0 is code_register, 1 Larg.
// Only the m pockets are counted words; offsets and aux words follow them.
void push_registers_frame(int first, int m) {
    pocket* f = push_slots_frame(MK_REGISTERS, uint64_t(3 * m), uint64_t(m));
    word* p = frame_payload(f);
    for (int j = m - 1; j >= 0; j--) {
        reg_slot& r = reg(first + j + 1);
        p[2 * m + j] = r.accessor;
        p[m + j] = cursor_offset(r.pocket, r.cursor);
        p[j] = r.pocket;
        r.pocket = 0;
        r.accessor = 0;
    }
}

void pop_registers_frame(int first, int m) {
    pocket* f = si_top();
    if (!f || frame_tag(f) != frame_tag_of(FC_MISC, MK_REGISTERS)) system_error(162);
    word* p = frame_payload(f);
    for (int j = 0; j < m; j++) {
        reg_slot& r = reg(first + j + 1);
        r.accessor = 0;
        release_slot(&r.pocket);
        r.pocket = p[j];
        p[j] = 0;
    }
    for (int j = 0; j < m; j++) reg(first + j + 1).accessor = p[2 * m + j];
    for (int j = 0; j < m; j++) {
        reg_slot& r = reg(first + j + 1);
        r.cursor = cursor_from_offset(r.pocket, p[m + j]);
    }
    pword(f, 4) = 0;
    pop_frame();
}

void pop_frame() {
    word s = as_word(si_unlink_top());
    _relpref(&s);
}

void swap_top_frames() {
    si_reshaped();
    pocket* a = si_top();
    pocket* b = frame_link(a);
    si_head = as_word(b);
    pword(a, 3) = pword(b, 3);
    pword(b, 3) = as_word(a);
}

// ---- level searches ----

int frame_kind_of(pocket* f) {
    for (; f; f = frame_link(f)) {
        if (is_level_frame(f)) {
            switch (frame_kind(f)) {
            case CK_SESSION:
            case CK_SUSPENDED: return 0;
            case CK_IMMEDIATE: return 1;
            case CK_EXECUTE: return 2;
            case CK_PENDENT: return 3;
            default: break;
            }
        } else if (is_dfn_frame(f)) {
            return (dfn_flags(f) & DFN_SUSPENDED) ? 0 : 3;
        }
    }
    return 0;
}

pocket* find_function_frame(pocket* f) {
    for (; f; f = frame_link(f)) {
        if (is_level_frame(f)) {
            unsigned k = frame_kind(f);
            if (k == CK_SUSPENDED || k == CK_PENDENT) return f;
            if (k == CK_SESSION || k == CK_IMMEDIATE) return nullptr;
        } else if (is_dfn_frame(f)) {
            return f;
        }
    }
    return nullptr;
}

pocket* (*dfn_frame_function)(pocket* frame) = nullptr;

int function_on_si(pocket* f, pocket* function) {
    int suspended = 0;
    for (; f; f = frame_link(f)) {
        if (frame_class_of(f) == FC_CONTEXT) {
            if (pword(f, CF_FUNCTION) != as_word(function)) continue;
            if (frame_kind(f) == CK_PENDENT) return 2;
            if (frame_kind(f) == CK_SUSPENDED) suspended = 1;
        } else if (is_dfn_frame(f) && dfn_frame_function && dfn_frame_function(f) == function) {
            if (!(dfn_flags(f) & DFN_SUSPENDED)) return 2;
            suspended = 1;
        }
    }
    return suspended;
}
