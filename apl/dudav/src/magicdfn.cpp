// The cache of compiled dfn texts (root slot 58) and the runner that compiles
// a text on first use by executing it and then calls the function it made.
//
// The cache record is a free-standing class-5 block: word 4 is n, words 5 to
// 4+n the compiled functions (counted, 0 while a text compiles), then the n
// texts' addresses. A compaction may drop it while a text compiles, so the
// compile's end looks its text up again rather than trusting an index.
#include "magicdfn.h"
#include <cstring>
#include "dfn.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "execute.h"
#include "heap.h"
#include "names.h"
#include "op.h"
#include "root.h"
#include "si.h"
#include "utf8form.h"

namespace {

constexpr unsigned MK_TEXT_CACHE = 0xD1;  // never linked on the SI

uint64_t cache_count(pocket* c) { return pword(c, 4); }
word& cache_function(pocket* c, uint64_t i) { return pword(c, 5 + i); }
word& cache_key(pocket* c, uint64_t i) { return pword(c, 5 + cache_count(c) + i); }

// The entry of the text, appended (with no function) when missing.
uint64_t cache_entry(const char* text) {
    word root = root_slot(RS_DFN_CACHE);
    if (is_pocket_word(root)) {
        pocket* c = as_pocket(root);
        for (uint64_t i = 0, n = cache_count(c); i < n; i++)
            if (cache_key(c, i) == word(reinterpret_cast<uintptr_t>(text))) return i;
    }
    uint64_t n = is_pocket_word(root) ? cache_count(as_pocket(root)) : 0;
    pocket* grown = new_slots_frame(MK_TEXT_CACHE, 2 * (n + 1), n + 1);
    pocket* c = is_pocket_word(root_slot(RS_DFN_CACHE)) ? as_pocket(root_slot(RS_DFN_CACHE)) : nullptr;
    for (uint64_t i = 0; i < n; i++) {
        cache_function(grown, i) = counted_word(cache_function(c, i));
        cache_key(grown, i) = cache_key(c, i);
    }
    cache_key(grown, n) = word(reinterpret_cast<uintptr_t>(text));
    release_slot(&root_slot(RS_DFN_CACHE));
    root_slot(RS_DFN_CACHE) = as_word(grown);
    return n;
}

// The function a statement left: the statement end wraps it in a token
// pocket, and a bare dfn operator may sit in one more.
word compiled_function(word v) {
    while (is_token_pocket(v)) {
        word code = tp_word(v, TP_CODE);
        bool bare = !tp_word(v, TP_LEFT) && !tp_word(v, TP_RIGHT);
        if (code == 0) v = tp_word(v, TP_LEFT);
        else if (bare && is_dfn_pocket(code)) v = code;
        else break;
    }
    return v;
}

// The evaluator cells of the caller travel in the compile level's context
// frame, as an executed text's do.
word pack_cells() {
    return word(evaluator_flags_pack()) | word(statement_end_reached) << 23 | function_token_offset << 32;
}
void unpack_cells(word w) {
    evaluator_flags_unpack(uint32_t(w & 0x7FFFF));
    statement_end_reached = (w >> 23) & 1;
    function_token_offset = w >> 32;
}

[[noreturn]] void run_compiled(word f) {
    release_register(Rslt);
    if (is_dfn_pocket(f) && pword(as_pocket(f), DW_KIND) != 2) {
        // an operator text sees the operands of the call that handed over
        temps_node hold;
        temps_push(&hold, nullptr);
        hold.pocket = counted_word(f);
        pocket* d = token_pocket_new_from(&hold.pocket);
        temps_pop(&hold);
        word caller = PFUNCTION;
        if (is_token_pocket(caller)) {
            tp_word(as_word(d), TP_LEFT) = counted_word(tp_word(caller, TP_LEFT));
            tp_word(as_word(d), TP_RIGHT) = counted_word(tp_word(caller, TP_RIGHT));
        }
        release_slot(&PFUNCTION);
        PFUNCTION = as_word(d);
        dfn_operator_call();
    }
    release_slot(&PFUNCTION);
    PFUNCTION = counted_word(f);
    if (is_dfn_pocket(f)) parse_call_defined();
    call_function_object();
}

[[noreturn]] void compile(const char* text) {
    word cells = pack_cells();
    push_space_frame();
    set_current_space(root_slot(RS_ROOT_SPACE));
    push_eval_frame(CK_MAGIC_COMPILE);  // keeps Larg, Rarg and PFUNCTION
    pword(si_top(), EF_UNSET) = word(reinterpret_cast<uintptr_t>(text));
    push_context_frame(CK_MAGIC_COMPILE);
    pword(si_top(), CF_UNSET) = cells;
    Rarg.pocket = as_word(utf8_to_wchar32_vector(text));
    execute_tokenise_rarg();
    result_expected_saved = 0;
    fast_longjmp(executor_resume, EXEC_START_LINE);
}

[[noreturn]] void compiled() {
    pocket* top = si_top();
    if (!top || frame_class_of(top) != FC_CONTEXT || frame_kind(top) != CK_MAGIC_COMPILE)
        signal_error(ERR_SYNTAX, 0, 0, "magicdfn", __LINE__);
    word cells = pword(top, CF_UNSET);
    si_profile_unwind();
    top = si_top();
    const char* text = reinterpret_cast<const char*>(uintptr_t(pword(top, EF_UNSET)));
    pword(top, EF_UNSET) = 0;
    temps_node value;
    temps_push(&value, nullptr);
    value.pocket = Rslt.pocket;  // the count moves
    Rslt.pocket = 0;
    release_register(Rslt);
    si_discard_frame();
    top = si_top();
    if (top && frame_class_of(top) == FC_MISC && frame_kind(top) == MK_SPACE) pop_space_frame();
    unpack_cells(cells);
    function_statement = 0;
    uint64_t i = cache_entry(text);
    word f = compiled_function(value.pocket);
    // the primitive's own function, not the user's
    if (is_dfn_pocket(f)) pword(as_pocket(f), DW_FLAGS) |= DF_INTERNAL;
    pocket* c = as_pocket(root_slot(RS_DFN_CACHE));
    release_slot(&cache_function(c, i));
    cache_function(c, i) = counted_word(f);
    f = cache_function(c, i);
    temps_pop(&value);
    word keep = value.pocket;
    release_slot(&keep);
    run_compiled(f);
}

}  // namespace

pocket* utf8_to_wchar32_vector(const char* text) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    uint64_t bytes = strlen(text), n = 0;
    for (uint64_t at = 0; at < bytes; n++) {
        uint32_t code;
        unsigned k = utf8_decode_char(s + at, bytes - at, &code);
        at += k ? k : 1;
    }
    pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
    uint32_t* out = static_cast<uint32_t*>(pocket_data(v));
    for (uint64_t at = 0, j = 0; at < bytes; j++) {
        uint32_t code = 0xFFFD;
        unsigned k = utf8_decode_char(s + at, bytes - at, &code);
        out[j] = k ? code : 0xFFFD;
        at += k ? k : 1;
    }
    return v;
}

void magic_run_dfn(int resume, const char* text) {
    if (resume) compiled();
    walk_cursor_restore();
    uint64_t i = cache_entry(text);
    word f = cache_function(as_pocket(root_slot(RS_DFN_CACHE)), i);
    if (!f) compile(text);
    run_compiled(f);
}
