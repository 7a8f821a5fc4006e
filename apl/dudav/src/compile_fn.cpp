// The compiler of traditional functions: reads the token stream of each line,
// builds a small expression tree per statement (folding constants and
// rewriting derived functions of primitives into the calls they stand for)
// and writes the bytecode words straight from it. A line holding what it
// does not handle is run by the walk from inside the compiled form; text that
// can never run leaves the function uncompiled. In check mode the reasons
// are collected as diagnostics rows.
//
// Locals stay in their name nodes (the interpreter localises them as for any
// call), so a function called from compiled code, a suspended line and the
// session see them as they would see an interpreted function's.
//
// This file holds the compiler's state, its diagnostics and the entry
// points; its parts are the compile_fn_*.cpp files beside it.
#include <cstdio>
#include <cstring>
#include "bc_passes.h"
#include "bc_selassign.h"
#include "bcdfn.h"
#include "bc_namesource.h"
#include "op.h"
#include "dfn.h"
#include "error.h"
#include "fnbody.h"
#include "names.h"
#include "sysvars.h"
#include "sysnames.h"
#include "compile_fn_state.h"
#include "display.h"
#include "utf8form.h"

// The workspace option word: a small number kept in the root slot itself.
constexpr int RS_OPTION_WORD_BC = 33;

namespace fn_compiler {

compiler C;

void diagnose(int error, const char* text, const char* arg) {
    if (C.diag_count < MAX_DIAGNOSTICS) {
        unsigned k = C.diag_count++;
        C.diag_error[k] = error;
        C.diag_line[k] = C.current_line;
        if (arg) snprintf(C.diag_text[k], sizeof C.diag_text[k], text, arg);
        else snprintf(C.diag_text[k], sizeof C.diag_text[k], "%s", text);
    }
    C.fatal = 1;
}

bool emit(uint32_t w) {
    if (C.n >= MAX_CODE) {
        diagnose(ERR_LIMIT, "Function too big");
        return false;
    }
    C.code[C.n++] = w;
    return true;
}

// A jump word chained into a list through its number field until patched.
void emit_chained(unsigned op, int* list) {
    unsigned at = C.n;
    emit(bc_numbered(op, *list < 0 ? 0xFFFFFF : unsigned(*list)));
    *list = int(at);
}
void patch_list(int list, unsigned target) {
    while (list >= 0) {
        unsigned next = bc_number(C.code[list]);
        C.code[list] = (C.code[list] & 0xFF) | target << 8;
        list = next == 0xFFFFFF ? -1 : int(next);
    }
}
int join_lists(int a, int b) {
    if (a < 0) return b;
    int last = a;
    for (;;) {
        unsigned next = bc_number(C.code[last]);
        if (next == 0xFFFFFF) break;
        last = int(next);
    }
    C.code[last] = (C.code[last] & 0xFF) | unsigned(b < 0 ? 0xFFFFFF : b) << 8;
    return a;
}

// ---- expressions ----

int new_node(uint8_t kind) {
    if (C.node_count >= MAX_NODES) {
        diagnose(ERR_LIMIT, "Function too big");
        return -1;
    }
    xnode& x = C.nodes[C.node_count];
    x = xnode{kind, 0, -1, -1, 0, 0, 0, 0, 0};
    // nodes are made in the order the line runs them: what a call does
    // is not known
    if (kind == X_CALL || kind == X_DCALL) C.known_io = -1;
    return int(C.node_count++);
}

// The name list's constant k as a value node that counts as one item of a
// strand, as a parenthesised value does; -1 when the tree is full.
int item_constant(int64_t k) {
    int c = new_node(X_CONST);
    if (c < 0) return -1;
    C.nodes[c].index = uint32_t(k);
    C.nodes[c].fn = TK_PRIMCONST;
    return c;
}

// Diagnostics hold their text as UTF-8 (names and system names are not
// ASCII alone); the matrix gets the characters.
char name_buffer[100];
// A system name's text (with its ⎕) as UTF-8.
const char* system_text(unsigned code, int32_t cls) {
    const char16_t* t = system_name_text(code, cls);
    unsigned i = 0;
    for (unsigned j = 0; t[j] && i < 96; j++) i += utf8_encode_char(t[j], name_buffer + i);
    name_buffer[i] = 0;
    return name_buffer;
}
const char* name_text(unsigned index) {
    pocket* e = as_pocket(pocket_item(C.names, index));
    name_buffer[0] = 0;
    if (name_list_constant(e)) return name_buffer;
    const char16_t* s = sn_name(e);
    unsigned i = 0;
    if (e->flags & SN_WIDE) {
        for (unsigned j = 0; s[j] && i < 96; j++) i += utf8_encode_char(s[j], name_buffer + i);
    } else {
        const char* t = reinterpret_cast<const char*>(s);
        for (; t[i] && i < 98; i++) name_buffer[i] = t[i];
    }
    name_buffer[i] = 0;
    return name_buffer;
}

// The function's constants as the value passes read them.
bool constant_int(unsigned k, int32_t& v) {
    if (k >= C.name_count) return false;
    pocket* e = as_pocket(pocket_item(C.names, k));
    if (!name_list_constant(e) || pocket_kind_of(e) != KIND_SIMPLE_ARRAY || pocket_rank(e) != 0) return false;
    unsigned type = pocket_type(e);
    if (type < ET_BOOLEAN || type > ET_INT32) return false;
    v = int32_t(element_as_integer(e, type, 0));
    return true;
}
// A constant of the type a scalar step's integer answer gets: the smallest
// integer type (0 and 1 are left alone: the step may answer the shared ones).
int constant_like_answer(int32_t v) {
    if (v == 0 || v == 1) return -1;
    unsigned type = v < -32768 || v > 32767 ? ET_INT32 : v < -128 || v > 127 ? ET_INT16 : ET_INT8;
    for (unsigned k = 0; k < C.name_count && k < (1u << 19); k++) {
        pocket* e = as_pocket(pocket_item(C.names, k));
        int32_t c;
        if (name_list_constant(e) && pocket_type(e) == type && constant_int(k, c) && c == v) return int(k);
    }
    return -1;
}

// The return reads the result names only.
bool result_local(unsigned k) { return k >= 4096 || C.local[k] == 2; }

// A character vector of the UTF-8 text.
pocket* utf8_text_array(const char* s) {
    char16_t chars[100];
    unsigned n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p && n < 100;) {
        unsigned c = *p++;
        if (c >= 0xE0 && p[0] && p[1]) {
            c = (c & 15) << 12 | (p[0] & 63u) << 6 | (p[1] & 63u);
            p += 2;
        } else if (c >= 0xC0 && p[0]) {
            c = (c & 31) << 6 | (p[0] & 63u);
            p++;
        }
        chars[n++] = char16_t(c);
    }
    if (!n) return narrow_string_array("");
    pocket* v = pocket_alloc(ET_WCHAR16, 1, n);
    memcpy(pocket_data(v), chars, n * sizeof(char16_t));
    squeeze_array(v);
    return v;
}

void diagnostics_matrix() {
    release_register(Rslt);
    if (!C.diag_count) return;
    pocket* m = pocket_alloc_matrix(ET_NESTED, C.diag_count, 4);
    memset(pocket_data(m), 0, C.diag_count * 4 * sizeof(word));
    Rslt.pocket = as_word(m);
    for (unsigned i = 0; i < C.diag_count; i++) {
        pocket* cells[3] = {scalar_int_array(C.diag_error[i]), nullptr, nullptr};
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[4 * i] = as_word(cells[0]);
        cells[1] = scalar_int_array(int32_t(C.diag_line[i]));
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[4 * i + 1] = as_word(cells[1]);
        cells[2] = scalar_int_array(0);
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[4 * i + 2] = as_word(cells[2]);
        pocket* text = utf8_text_array(C.diag_text[i]);
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[4 * i + 3] = as_word(text);
    }
}

// Set while a compilation runs: a request made meanwhile is refused.
int compiling = 0;

// The constants folding added go to the end of the name list: a new list,
// so that a frame still holding the old one (a suspended or running call)
// keeps every entry it reads; the compiled code reads the record's.
void append_added_constants() {
    uint64_t n = name_list_count(C.names), e = name_list_count(as_pocket(C.added.pocket));
    pocket* list = reinterpret_cast<pocket*>(getspace(3 + n + e));
    refresh_function();
    list->ref_count = 1;
    list->flags = (C.names->flags & ~uint64_t(0xFFF0)) | (n + e) << 4;
    for (uint64_t k = 0; k < n; k++) {
        word w = pocket_item(C.names, k);
        if (is_pocket_word(w)) add_ref(as_pocket(w));
        pocket_item(list, k) = w;
    }
    pocket* added = as_pocket(C.added.pocket);
    for (uint64_t k = 0; k < e; k++) pocket_item(list, n + k) = as_word(add_ref(as_pocket(pocket_item(added, k))));
    pocket* fn = as_pocket(C.hold->pocket);
    release_slot(&pword(fn, FR_NAME_LIST));
    pword(fn, FR_NAME_LIST) = as_word(list);
    refresh_function();
}

void compile_tradfn(temps_node* hold, int check, int source, temps_node* values) {
    C.hold = hold;
    pocket* fn = as_pocket(hold->pocket);
    C.body = record_body(fn);
    C.names = record_name_list(fn);
    C.bytes = body_bytes(C.body);
    C.lines = body_line_count(C.body);
    C.name_count = name_list_count(C.names);
    C.check = check;
    C.name_source = source;
    C.fatal = 0;
    C.selecting = 0;
    C.diag_count = 0;
    C.soft_count = 0;
    C.n = 0;
    C.depth = 0;
    C.slots = C.slot_top = 0;
    C.fix_count = 0;
    C.exit_list = -1;
    C.current_line = 0;
    uint32_t h = record_header_flags(fn);
    if (h & (HF_LEFT_OPERAND | HF_RIGHT_OPERAND)) diagnose(ERR_NONCE, "Unsupported construct: %s", "operator");
    if (C.lines > 4095) diagnose(ERR_LIMIT, "Function too big");
    if (C.diag_count && !check) return;
    header_names();
    refuse_localised_system_variables();
    if (C.diag_count && !check) return;
    C.fatal = 0;
    if (reads_unassigned_local()) return;
    C.fatal = 0;
    C.current_line = 0;
    find_function_locals();
    if (source == BC_SOURCE_SPACE) {
        // the namespace's functions run before the compiler holds anything
        bc_source_gather(hold, C.local, values, FR_NAME_LIST);
        refresh_function();
    }
    emit(BC_VERSION);
    // the system variables the header localises, one slot each for the
    // values saved on entry; the compiler's own slots follow
    uint32_t localised = localised_system_variables();
    C.slots = C.slot_top = unsigned(__builtin_popcount(localised));
    emit(BC_HDR_SYSVARS | localised << 5);
    unsigned slots_word = C.n;
    emit(bc_numbered(BC_HDR_SLOTS, 0));
    emit(bc_numbered(BC_HDR_USLOTS, 0));
    for (unsigned i = 1; i < C.lines; i++)
        if (!line(i) && !check) return;
    if (C.depth && C.diag_count == C.soft_count) {
        C.current_line = C.lines - 1;
        diagnose(ERR_SYNTAX, "Invalid keyword");
    }
    if (C.diag_count > C.soft_count) return;
    patch_list(C.exit_list, C.n);
    C.line_code[0] = C.n;
    emit(bc_numbered(BC_RET, 0));
    for (unsigned k = 0; k < C.fix_count; k++)
        C.code[C.fix_word[k]] = bc_numbered(BC_JUMP, C.line_code[C.fix_line[k]]);
    // the passes in their order, before the table: what never runs, jumps
    // that change nothing, constants forwarded and folded, unread
    // assignments and values let go, linked jumps
    const bc_constant_source constants{constant_int, constant_like_answer, result_local};
    bc_run_passes(C.code, C.n, slots_word + 2, C.line_code, C.lines, &constants);
    // the line-target table: where each line's code starts
    unsigned table = C.n;
    for (unsigned i = 0; i < C.lines; i++) emit(bc_numbered(BC_TARGET, C.line_code[i]));
    for (unsigned k = 0; k < table; k++)
        if (bc_op(C.code[k]) == BC_BRANCH) C.code[k] = bc_numbered(BC_BRANCH, table);
    if (C.diag_count > C.soft_count) return;
    if (is_pocket_word(C.added.pocket)) append_added_constants();
    C.code[slots_word] = bc_numbered(BC_HDR_SLOTS, C.slots);
    pocket* v = vector_alloc_unsqueezable(ET_INT32, C.n);
    memcpy(pocket_data(v), C.code, C.n * sizeof(uint32_t));
    v->flags |= FLAG_SQUEEZED;
    fn = as_pocket(hold->pocket);
    release_slot(&pword(fn, FR_BYTECODE));
    pword(fn, FR_BYTECODE) = as_word(v);
}

}  // namespace fn_compiler

using namespace fn_compiler;

unsigned compile_mode() { return unsigned(root_slot(RS_OPTION_WORD_BC) >> 1) & 7; }
void set_compile_mode(unsigned mode) {
    root_slot(RS_OPTION_WORD_BC) = (root_slot(RS_OPTION_WORD_BC) & ~word(14)) | word(mode & 7) << 1;
}

pocket* bc_compiled_form(pocket* fn) {
    if (is_dfn_pocket(as_word(fn))) return bc_dfn_form(fn);
    if (!is_function_record(fn)) return nullptr;
    word v = pword(fn, FR_BYTECODE);
    if (!is_pocket_word(v)) return nullptr;
    pocket* b = as_pocket(v);
    if (pocket_type(b) != ET_INT32 || pocket_element_count(b) < 5 ||
        static_cast<int32_t*>(pocket_data(b))[0] != BC_VERSION) {
        release_slot(&pword(fn, FR_BYTECODE));
        return nullptr;
    }
    return b;
}

void bc_discard(pocket* fn) {
    if (is_dfn_pocket(as_word(fn))) bc_dfn_discard(fn);
    else if (is_function_record(fn)) release_slot(&pword(fn, FR_BYTECODE));
}

namespace {

// A dfn or dfn operator; an operator named by 400⌶ is compiled for
// function operands.
void compile_dfn_record(temps_node* hold, int check, unsigned classes, int source) {
    C.diag_count = 0;
    C.current_line = 0;
    temps_node values;  // what a namespace as name source gave
    temps_push(&values, nullptr);
    // the namespace's functions run before the compiler holds anything
    if (source == BC_SOURCE_SPACE) bc_dfn_source_gather(hold, &values);
    const char* why = bc_compile_dfn(hold, classes, source == BC_SOURCE_SPACE);
    temps_pop(&values);
    release_slot(&values.pocket);
    if (why && check) diagnose(bc_dfn_diagnostic_error(), why);
}

}  // namespace

void bc_compile(pocket* fn, int check, int source) {
    if (check) release_register(Rslt);
    bool dfn = is_dfn_pocket(as_word(fn));
    if ((!dfn && !is_function_record(fn)) || compiling) return;
    if (bc_compiled_form(fn) && !check) return;
    compiling = 1;
    temps_node hold;
    temps_push(&hold, add_ref(fn));
    // an error of the workspace (WS FULL) abandons the compilation: the flag
    // must not stay set
    error_hook_fn before = one_shot_error_hook;
    one_shot_error_hook = [](uint32_t) { compiling = 0; };
    if (bc_compiled_form(as_pocket(hold.pocket))) C.diag_count = 0;
    else if (dfn) compile_dfn_record(&hold, check, 3, source);
    else {
        temps_push(&C.added, nullptr);
        temps_node values;  // what a namespace as name source gave
        temps_push(&values, nullptr);
        compile_tradfn(&hold, check, source, &values);
        temps_pop(&values);
        release_slot(&values.pocket);
        temps_pop(&C.added);
        release_slot(&C.added.pocket);
    }
    one_shot_error_hook = before;
    compiling = 0;
    if (check) diagnostics_matrix();
    temps_pop(&hold);
    release_slot(&hold.pocket);
}

void bc_dfn_operator_call_hook(pocket* derived) {
    word op = tp_word(as_word(derived), TP_CODE);
    if (!is_dfn_pocket(op) || compiling || bc_dfn_form(as_pocket(op))) return;
    unsigned classes = 0;
    word l = tp_word(as_word(derived), TP_LEFT), r = tp_word(as_word(derived), TP_RIGHT);
    if (!is_pocket_word(l) || !pocket_is_array(as_pocket(l))) classes |= 1;
    if (!is_pocket_word(r) || !pocket_is_array(as_pocket(r))) classes |= 2;
    compiling = 1;
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(op)));
    error_hook_fn before = one_shot_error_hook;
    one_shot_error_hook = [](uint32_t) { compiling = 0; };
    bc_compile_dfn(&hold, classes);
    one_shot_error_hook = before;
    compiling = 0;
    temps_pop(&hold);
    release_slot(&hold.pocket);
}

// Compiles a function fixed from text when the compile mode asks for it.
static void compile_on_fix(word* record) {
    if (!is_pocket_word(*record)) return;
    // dfns fixed from text compile with the dfns made as the code runs
    if (!(compile_mode() & (is_dfn_pocket(*record) ? 4 : 1))) return;
    bc_compile(as_pocket(*record), 0, 0);
}
static const int fix_hook_installed = (function_fixed_hook = compile_on_fix, 0);
