// Dfn frames on the state indicator: their pop (by a return or a cut-back),
// line numbers and the owning scope, → inside a dfn, and the continuation at
// an error guard once it has caught an error.
#include "dfn.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "display.h"
#include "linerender.h"
#include "names.h"
#include "tokens.h"
#include "trap.h"

// The name node of a dfn record: the fixing code's hook (fx).
extern pocket* (*dfn_record_name_node_hook)(pocket* record);

namespace {

// The pop of the dfn frame on top: the frame goes, then its locals beneath
// it, and only then the scopes it hid come back (their swaps were made with
// the callee's locals not yet in force).
void dfn_frame_pop() {
    pocket* f = si_top();
    temps_node hidden;
    temps_push(&hidden, as_pocket(pword(f, DW_HIDDEN)));
    pword(f, DW_HIDDEN) = 0;
    word s = as_word(si_unlink_top());
    _relpref(&s);
    dfn_pop_locals();
    release_captured_scope(&hidden.pocket);
    temps_pop(&hidden);
}

pocket* record_name_node(pocket* record) {
    word n = pword(record, DW_NAME_NODE);
    return is_pocket_word(n) ? as_pocket(n) : nullptr;
}

bool code_is_body(pocket* code) { return pocket_kind_of(code) == KIND_NOREF_14; }

// The function a frame stands for: a named dfn itself, else the defined
// function whose text holds the dfn (none for a dfn typed in the session).
pocket* frame_function(pocket* frame) {
    if (record_name_node(frame)) return frame;
    pocket* owner = find_scope_frame(frame, 0);
    if (owner && is_function_record(owner)) return owner;
    return nullptr;
}

}  // namespace

int64_t dfn_frame_line(pocket* frame) {
    pocket* code = as_pocket(pword(frame, DW_CODE));
    if (!code_is_body(code)) return 0;
    uint64_t at = pword(frame, DW_SEGMENT);
    if (frame == si_top() && code_register.pocket == as_word(code) && code_register.cursor)
        at = uint64_t(code_register.cursor - code_register.pocket);
    return body_line_of_offset(code, at);
}

pocket* find_scope_frame(pocket* frame, int want_frame) {
    word code = pword(frame, DW_CODE);
    pocket* found = frame;
    for (pocket* f = frame_link(frame); f; f = frame_link(f)) {
        unsigned cls = frame_class_of(f);
        if (cls == FC_CONTEXT) {
            word fn = pword(f, CF_FUNCTION);
            if (is_pocket_word(fn) && is_function_record(as_pocket(fn)) &&
                as_word(record_body(as_pocket(fn))) == code)
                found = f;
            break;
        }
        if (cls == FC_BASE) break;
        if (is_dfn_frame(f)) {
            if (pword(f, DW_CODE) != code) break;
            found = f;
        }
    }
    if (want_frame || found == frame) return found;
    return frame_class_of(found) == FC_CONTEXT ? as_pocket(pword(found, CF_FUNCTION)) : found;
}

// → n inside a dfn: a line of a multi-line dfn restarts there; anything
// else ends the dfn without a result.
void dfn_branch(int64_t target) {
    pocket* f = si_top();
    if (!f || !is_dfn_frame(f)) signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
    pocket* code = as_pocket(pword(f, DW_CODE));
    if (target > 0 && code_is_body(code) && uint64_t(target) < body_line_count(code) &&
        code_register.pocket == as_word(code)) {
        // the segment that starts at the end of the line before
        uint64_t last = body_line_last(code, unsigned(target - 1));
        uint8_t* b = body_bytes(code);
        if (b[last] == TK_KEYWORD && b[last - 1] == KW_DFN_LINE_OPEN) {
            uint64_t k = last - 1;
            uint64_t end = dfn_kw_link(k);
            if (!end) signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
            pword(f, DW_SEGMENT) = end;
            dfn_cursor_before(end);
            fast_longjmp(executor_resume, EXEC_START_LINE);
        }
    }
    release_register(Rslt);
    dfn_return_and_resume();
}

// An error guard caught an error: the dfn it belongs to is on top again; its
// guard levels go and the guard's expression gives the dfn's result.
void dfn_guard_continue(uint64_t position, unsigned depth) {
    (void)depth;
    // the dfn whose localisation holds the guard; whatever it called goes
    pocket* f = nullptr;
    for (pocket* d = si_top(); d && !f; d = frame_link(d)) {
        if (is_level_frame(d)) return;
        if (!is_dfn_frame(d)) continue;
        for (pocket* g = frame_link(d); g && frame_class_of(g) == FC_LOCALS; g = frame_link(g))
            if ((g->flags & LOCALS_TRAP_GUARD) && pword(g, TRAP_FRAME_DEPTH) == position) f = d;
    }
    if (!f) return;
    f = si_cut_back(f);
    if (!f || !is_dfn_frame(f)) return;
    // the guard levels set since this guard, and the guard itself (locals
    // given back by a callee's return may lie between them)
    for (;;) {
        pocket* above = f;
        pocket* hit = nullptr;
        for (pocket* g = frame_link(f); g && frame_class_of(g) == FC_LOCALS; above = g, g = frame_link(g))
            if (g->flags & LOCALS_TRAP_GUARD) {
                hit = g;
                break;
            }
        if (!hit) break;
        uint64_t at = pword(hit, TRAP_FRAME_DEPTH);
        // to the top, where the localisation pop takes it
        pword(above, 3) = pword(hit, 3);
        pword(hit, 3) = si_head;
        si_head = as_word(hit);
        si_release_frame_locals();
        f = si_top();
        if (at == position) break;
    }
    release_register(Larg);
    release_register(Rarg);
    release_register(Rslt);
    release_slot(&PFUNCTION);
    release_slot(&next_token_register);
    f = si_top();
    release_register(code_register);
    code_register.pocket = as_word(add_ref(as_pocket(pword(f, DW_CODE))));
    release_slot(&name_table_register);
    if (is_pocket_word(pword(f, DW_NAMES))) name_table_register = as_word(add_ref(as_pocket(pword(f, DW_NAMES))));
    pword(f, DW_FLAGS) &= ~DF_GUARD;
    uint64_t end = dfn_kw_link(position);
    if (!end) signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
    pword(f, DW_SEGMENT) = end;
    dfn_cursor_before(end);
    fast_longjmp(executor_resume, EXEC_START_LINE);
}

// The text of a dfn value as one character vector, lines separated by CR:
// its tokens from the { to the } rendered back.
static void dfn_text_form(word* slot) {
    if (!is_dfn_pocket(*slot)) signal_error(ERR_NONCE, 0, 0, "dfn", __LINE__);
    static render_text text = {nullptr, 0, 0};
    pocket* d = as_pocket(*slot);
    pocket* code = as_pocket(pword(d, DW_CODE));
    pocket* names = as_pocket(pword(d, DW_NAMES));
    const uint8_t* b = reinterpret_cast<const uint8_t*>(code);
    uint64_t open = pword(d, DW_OPEN);
    // the } is the close keyword the segment links reach from the {
    uint64_t close = open;
    for (unsigned guard = 0; guard < 65536; guard++) {
        uint64_t next = uint64_t(b[close - 2]) << 8 | b[close - 1];
        if (!next || next == open) break;
        close = next;
        unsigned c = b[close];
        if (c == KW_DFN_CLOSE || c == KW_DFN_CLOSE_MONADIC_OP || c == KW_DFN_CLOSE_DYADIC_OP) break;
    }
    text.len = 0;
    if (code_is_body(code)) {
        unsigned n = body_line_count(code);
        bool started = false;
        for (unsigned i = 0; i < n; i++) {
            uint64_t start = body_line_start(code, i), last = body_line_last(code, i);
            if (!started && open > last) continue;
            if (started) rt_put(&text, U'\r');
            uint64_t from = started ? start : open - 3;
            uint64_t to = close <= last ? close + 1 : last;
            if (b[to] == TK_KEYWORD && b[to - 1] == KW_DFN_LINE_OPEN && to != close + 1) to -= 7;
            started = true;
            if (to >= from) render_token_line(&text, b, names, from, to, ~uint64_t(0), false);
            if (close <= last) break;
        }
    } else {
        render_token_line(&text, b, names, open - 3, close + 1, ~uint64_t(0), false);
    }
    // the renderer spaces keywords on both sides: each line is trimmed
    size_t n = 0;
    for (size_t i = 0; i < text.len;) {
        size_t j = i;
        while (j < text.len && text.c[j] != U'\r') j++;
        size_t a = i, z = j;
        while (a < z && text.c[a] == U' ') a++;
        while (z > a && text.c[z - 1] == U' ') z--;
        for (size_t k = a; k < z; k++) text.c[n++] = text.c[k];
        if (j < text.len) text.c[n++] = U'\r';
        i = j + 1;
    }
    pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
    for (size_t i = 0; i < n; i++) static_cast<uint32_t*>(pocket_data(v))[i] = uint32_t(text.c[i]);
    word old = *slot;
    *slot = as_word(v);
    release_slot(&old);
}

void dfn_install() {
    if (!function_text_form_hook) function_text_form_hook = dfn_text_form;
    class5_pop_table[MK_DFN] = dfn_frame_pop;
    dfn_frame_function = frame_function;
    trap_dfn_guard_hook = dfn_guard_continue;
    dfn_record_from_body_hook = dfn_record_from_body;
    dfn_record_name_node_hook = record_name_node;
}
