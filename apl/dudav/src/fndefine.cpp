// Defining functions from text: reads the lines of a character matrix, a
// vector of lines or visual-representation text, tokenises them into one name
// list and hands them to the body assembly. A faulty line is never an error:
// the result is then its index.
#include <cstdio>
#include <cstring>
#include "error.h"
#include "exec.h"
#include "fnbody.h"
#include "heap.h"
#include "host.h"
#include "names.h"
#include "text.h"
#include "tokens.h"
#include "util.h"

namespace {

constexpr uint32_t CR = 13, NEL = 133, DEL = U'∇', BLANK = ' ';

enum source_form { FROM_MATRIX, FROM_VECTOR, FROM_TEXT, FROM_CHARS };

// The source while the lines are read: its form, the array (in a temps
// node) and, for text, where the next line starts.
struct line_source {
    source_form form;
    temps_node* array;
    uint64_t lines;
    uint64_t next_start;  // text: position after the last line end read
};

uint32_t source_char(pocket* a, uint64_t i) { return char_array_item_code(a, i); }
bool line_end(uint32_t c) { return c == CR || c == NEL; }

// A fresh wchar32 vector of n characters from a, starting at i, in Rarg.
void line_to_rarg(uint64_t n, temps_node* from, uint64_t i) {
    pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
    pocket* a = as_pocket(from->pocket);
    uint32_t* out = static_cast<uint32_t*>(pocket_data(v));
    for (uint64_t k = 0; k < n; k++) out[k] = source_char(a, i + k);
    release_register(Rarg);
    Rarg.pocket = as_word(v);
}

// Each line source is started once (step SOURCE_START: it may refuse the
// source, which makes line 1 faulty), then asked for each line in turn
// (SOURCE_NEXT: the line into Rarg as a wchar32 vector; false when faulty).
enum source_step { SOURCE_START = 0, SOURCE_NEXT = 1 };

// Text source: the header and lines checked as ⎕VR writes them.
bool vr_text_start(line_source* s) {
    pocket* a = as_pocket(s->array->pocket);
    uint64_t n = array_element_count(a);
    uint64_t i = 0;
    while (i < n && source_char(a, i) == BLANK) i++;
    if (i >= n || source_char(a, i) != DEL) return false;
    if (source_char(a, n - 1) != DEL || n - 1 == i) return false;
    uint64_t k = n - 1;
    while (k > i + 1 && source_char(a, k - 1) == BLANK) k--;
    if (k <= i + 1 || !line_end(source_char(a, k - 1))) return false;
    s->next_start = i + 1;
    return true;
}

bool defn_lines_from_vr_text(line_source* s, int step, uint64_t line) {
    if (step == SOURCE_START) return vr_text_start(s);
    pocket* a = as_pocket(s->array->pocket);
    uint64_t n = array_element_count(a);
    uint64_t start = s->next_start, end = start;
    while (end < n && !line_end(source_char(a, end))) end++;
    if (end >= n) return false;
    s->next_start = end + 1;
    uint64_t body = start;
    if (line > 0) {
        // "[n]" exactly, then blanks up to the line's sixth character
        char digits[24];
        int d = snprintf(digits, sizeof digits, "[%llu]", static_cast<unsigned long long>(line));
        if (end - start < uint64_t(d)) return false;
        for (int j = 0; j < d; j++)
            if (source_char(a, start + j) != uint32_t(uint8_t(digits[j]))) return false;
        body = start + d;
        while (body < end && body < start + 6 && source_char(a, body) == BLANK) body++;
    }
    line_to_rarg(end - body, s->array, body);
    return true;
}

bool defn_lines_from_matrix(line_source* s, int step, uint64_t row) {
    if (step == SOURCE_START) return true;
    pocket* a = as_pocket(s->array->pocket);
    uint64_t cols = pocket_shape(a)[1];
    line_to_rarg(cols, s->array, row * cols);
    return true;
}

// A character vector without line ends: each character is a line.
bool chars_next(line_source* s, int step, uint64_t i) {
    if (step == SOURCE_START) return true;
    pocket* a = as_pocket(s->array->pocket);
    if (!is_simple_char_array(a)) return false;
    line_to_rarg(1, s->array, i);
    return true;
}

bool defn_lines_from_vector(line_source* s, int step, uint64_t i) {
    if (step == SOURCE_START) return true;
    pocket* a = as_pocket(s->array->pocket);
    word item = static_cast<word*>(pocket_data(a))[i];
    if (!is_pocket_word(item)) return false;
    pocket* p = as_pocket(item);
    if (!is_simple_char_array(p) || pocket_rank(p) > 1) return false;
    temps_node hold;
    temps_push(&hold, add_ref(p));
    line_to_rarg(array_element_count(p), &hold, 0);
    temps_release_above(hold.link);
    return true;
}

bool next_line(line_source* s, int step, uint64_t i) {
    switch (s->form) {
    case FROM_MATRIX: return defn_lines_from_matrix(s, step, i);
    case FROM_VECTOR: return defn_lines_from_vector(s, step, i);
    case FROM_TEXT: return defn_lines_from_vr_text(s, step, i);
    case FROM_CHARS: return chars_next(s, step, i);
    }
    return false;
}

uint32_t dfn_flags[256];

// The caller's name list and token stream while a definition is being read,
// put back by the error hook when an error leaves half way.
struct kept_registers {
    temps_node* names;
    temps_node* tokens;
    error_hook_fn previous;
};
kept_registers kept[8];
unsigned kept_depth = 0;

void put_back(kept_registers& k) {
    release_slot(&name_table_register);
    name_table_register = k.names->pocket;
    k.names->pocket = 0;
    release_slot(&token_register);
    token_register = k.tokens->pocket;
    k.tokens->pocket = 0;
}

void kept_registers_error_hook(uint32_t code) {
    kept_registers k = kept[--kept_depth];
    put_back(k);
    if (k.previous) k.previous(code);
}

}  // namespace

void defn_take_line(temps_node* hold_lines, uint64_t i, uint8_t* carry) {
    pocket* stream = as_pocket(token_register);
    memcpy(carry, static_cast<uint8_t*>(pocket_data(stream)) + LINE_HEADER_BYTES - LINE_CONTINUATION_BYTES,
           LINE_CONTINUATION_BYTES);
    static_cast<word*>(pocket_data(as_pocket(hold_lines->pocket)))[i] = token_register;
    token_register = 0;
    if (i == 0) header_name_count = name_list_count(as_pocket(name_table_register));
}

void defn_registers_keep(temps_node* names, temps_node* tokens) {
    if (kept_depth == sizeof kept / sizeof kept[0]) system_error(467);
    names->pocket = name_table_register;
    name_table_register = 0;
    tokens->pocket = token_register;
    token_register = 0;
    kept[kept_depth++] = kept_registers{names, tokens, one_shot_error_hook};
    one_shot_error_hook = kept_registers_error_hook;
}

void defn_registers_restore() {
    kept_registers k = kept[--kept_depth];
    one_shot_error_hook = k.previous;
    put_back(k);
}

void report_defn_error() {
    host_output_narrow("defn error\n");
    session_ending_check();
}

void report_pendent_warning() { host_output_narrow("warning pendent operation\n"); }

void defn_fix(uint64_t state, bool idiom_value) {
    // the argument's form
    pocket* a = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!a) signal_error(ERR_DOMAIN, 0, 0, "fixapfns", __LINE__);
    if (is_function_record(a)) signal_error(ERR_NONCE, 0, 0, "fixapfns", __LINE__);
    line_source src{};
    unsigned k = pocket_kind_of(a);
    if (k == KIND_SIMPLE_ARRAY) {
        unsigned r = pocket_rank(a);
        if (r == 2) {
            if (!is_simple_char_array(a)) signal_error(ERR_DOMAIN, 0, 0, "fixapfns", __LINE__);
            src.form = FROM_MATRIX;
            src.lines = pocket_shape(a)[0];
        } else if (r == 1) {
            uint64_t n = pocket_shape(a)[0], ends = 0;
            if (is_simple_char_array(a))
                for (uint64_t i = 0; i < n; i++) ends += line_end(source_char(a, i));
            src.form = ends ? FROM_TEXT : FROM_CHARS;
            src.lines = ends ? ends : n;
        } else {
            signal_error(ERR_RANK, 0, 0, "fixapfns", __LINE__);
        }
    } else if (k == KIND_NESTED_ARRAY) {
        if (pocket_rank(a) != 1) signal_error(ERR_RANK, 0, 0, "fixapfns", __LINE__);
        src.form = FROM_VECTOR;
        src.lines = pocket_shape(a)[0];
    } else {
        signal_error(ERR_DOMAIN, 0, 0, "fixapfns", __LINE__);
    }

    // the caller's argument, name list and token stream are kept aside
    temps_node hold_arg, hold_names, hold_tokens, hold_lines;
    temps_push(&hold_arg, add_ref(a));
    src.array = &hold_arg;
    temps_push(&hold_names, nullptr);
    temps_push(&hold_tokens, nullptr);
    defn_registers_keep(&hold_names, &hold_tokens);
    pocket* lines = pocket_alloc(ET_NESTED, 1, src.lines);
    memset(pocket_data(lines), 0, (src.lines ? src.lines : 1) * sizeof(word));
    temps_push(&hold_lines, lines);
    line_name_table_new();
    memset(dfn_flags, 0, sizeof dfn_flags);
    header_name_count = ~uint64_t(0);

    uint8_t carry[LINE_CONTINUATION_BYTES];
    memcpy(carry, &state, sizeof carry);
    uint64_t faulty = 0;  // 1-based line at fault, 0 none
    if (!next_line(&src, SOURCE_START, 0)) faulty = 1;
    for (uint64_t i = 0; !faulty && i < src.lines; i++) {
        if (!next_line(&src, SOURCE_NEXT, i)) {
            faulty = i + 1;
            break;
        }
        int status = scan(carry, dfn_flags);
        if (status < SCAN_OPEN_CONSTRUCT) {
            faulty = i + 1;
            break;
        }
        defn_take_line(&hold_lines, i, carry);
    }
    release_register(Rarg);

    pocket* made = nullptr;
    if (!faulty) made = function_body_assemble(&hold_lines.pocket, true, idiom_value);
    header_name_count = ~uint64_t(0);
    release_register(Rslt);
    if (made) Rslt.pocket = as_word(made);
    else Rslt.pocket = as_word(scalar_int_array(int32_t(index_origin() + (faulty ? faulty - 1 : body_fault_line))));

    // the definition's list goes (the record keeps its own reference)
    discard_line_name_table();
    defn_registers_restore();
    Rarg.pocket = hold_arg.pocket;
    hold_arg.pocket = 0;
    temps_release_above(hold_arg.link);
}
