// Text of stored code: the lines of a definition or a dfn as text, ⎕NR, ⎕CR
// and ⎕VR built from them, and the display form of a dfn value.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "dfn.h"
#include "display.h"
#include "error.h"
#include "evaluator.h"
#include "fnbody.h"
#include "heap.h"
#include "idiom.h"
#include "linerender.h"
#include "names.h"
#include "op.h"
#include "sysnames.h"
#include "text.h"
#include "tokens.h"
#include "util.h"

// Lines are rendered into this buffer, outside the heap, then copied.
static render_text line_buffer = {nullptr, 0, 0};

// ---- lines of a definition ----

// A function body has a line table; a token stream is one line, its tokens
// from the byte after the line header to its end. Both count positions from
// the start of the record, as keyword links do.
void code_line_cursor(pocket* code, unsigned i, uint64_t* start, uint64_t* last) {
    if (pocket_kind_of(code) == KIND_CODE_BODY) {
        if (i >= body_line_count(code)) system_error(465);
        *start = body_line_start(code, i);
        *last = body_line_last(code, i);
        return;
    }
    if (!pocket_is_array(code) || pocket_type(code) != ET_WCHAR8 || pocket_rank(code) != 1) system_error(466);
    if (i != 0 || pocket_shape(code)[0] <= LINE_HEADER_BYTES) system_error(465);
    *start = STREAM_FIRST_TOKEN;
    *last = STREAM_RECORD_HEADER + pocket_shape(code)[0] - 1;
}

void body_line_render(render_text* t, pocket* record, unsigned i, int* level) {
    pocket* body = record_body(record);
    const uint8_t* d = body_bytes(body);
    uint64_t start, last;
    code_line_cursor(body, i, &start, &last);
    if (level) {
        render_indent ind = {*level, body_indent_bytes(body) ? int(d[start - 1]) : -1, false, true};
        render_token_line(t, d, record_name_list(record), start, last, ~uint64_t(0), &ind);
        *level = ind.level;
    } else {
        if (body_indent_bytes(body))
            for (unsigned k = d[start - 1]; k > 0; k--) rt_put(t, ' ');
        render_token_line(t, d, record_name_list(record), start, last, ~uint64_t(0), false);
    }
}

pocket* body_line_text(pocket* record, unsigned i, int* level) {
    render_text* t = &line_buffer;
    t->len = 0;
    body_line_render(t, record, i, level);
    pocket* v = pocket_alloc(ET_WCHAR32, 1, t->len);
    memcpy(pocket_data(v), t->c, t->len * sizeof(char32_t));
    return v;
}

// ---- lines of a dfn ----

// The name a dfn was assigned to where it was written (name←{ ...), or the
// name it was fixed under; nullptr when it has none.
pocket* dfn_written_name(pocket* d) {
    if (pword(d, DW_FLAGS) & DF_UNNAMED) return nullptr;
    word fixed = pword(d, DW_NAME_NODE);
    if (is_pocket_word(fixed)) return as_pocket(fixed);
    word nl = pword(d, DW_NAMES);
    if (!is_pocket_word(nl)) return nullptr;
    pocket* names = as_pocket(nl);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(as_pocket(pword(d, DW_CODE)));
    int64_t q = int64_t(pword(d, DW_OPEN)) - 4;
    while (q > 0 && s[q] == TK_WHITE) q -= 2;
    if (q <= 0 || s[q] != TK_LEFT_ARROW) return nullptr;
    q--;
    while (q > 0 && s[q] == TK_WHITE) q -= 2;
    int64_t index = -1;
    if (q > 0 && s[q] >= TK_FIRST_NAME) index = s[q] - TK_FIRST_NAME;
    else if (q > 3 && s[q] == TK_LONG && s[q - 3] == TK_FIRST_NAME) index = int64_t(s[q - 2]) << 8 | s[q - 1];
    if (index < 0 || uint64_t(index) >= name_list_count(names)) return nullptr;
    word e = pocket_item(names, uint64_t(index));
    if (is_pocket_word(e) && pocket_kind_of(as_pocket(e)) == KIND_TREE_NODE) return as_pocket(e);
    return nullptr;
}

// The lines of a dfn's text: its tokens from the { to the } of the stream it
// was written in. Each line after the first is preceded by CR and what
// prefix writes for its number (1, 2, ...). ind carries the indentation from
// line to line; nullptr renders the lines bare. Allocates nothing.
void dfn_render_lines(render_text* t, pocket* d, void (*prefix)(render_text*, unsigned), render_indent* ind) {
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
    if (pocket_kind_of(code) == KIND_CODE_BODY) {
        unsigned n = body_line_count(code), number = 0;
        bool started = false;
        for (unsigned i = 0; i < n; i++) {
            uint64_t start, last;
            code_line_cursor(code, i, &start, &last);
            if (!started && open > last) continue;
            if (started) {
                rt_put(t, U'\r');
                if (prefix) prefix(t, ++number);
                if (ind) ind->continued = false;
            }
            uint64_t from = started ? start : open - 3;
            uint64_t to = close <= last ? close + 1 : last;
            if (b[to] == TK_KEYWORD && b[to - 1] == KW_DFN_LINE_OPEN && to != close + 1) to -= 7;
            started = true;
            if (to >= from) render_token_line(t, b, names, from, to, ~uint64_t(0), ind);
            if (close <= last) break;
        }
    } else {
        render_token_line(t, b, names, open - 3, close + 1, ~uint64_t(0), ind);
    }
}

namespace {

// Renders dfn d into line_buffer, lines separated by CR, each line trimmed
// (the renderer spaces keywords on both sides), the first preceded by
// "name←" when asked and the dfn is named. Allocates nothing.
void dfn_render(pocket* d, bool with_name) {
    render_text* t = &line_buffer;
    t->len = 0;
    pocket* name = with_name ? dfn_written_name(d) : nullptr;
    if (name) {
        rt_put_symbol_name(t, name);
        rt_put(t, U'←');
    }
    size_t from_col = t->len;
    dfn_render_lines(t, d, nullptr, nullptr);
    size_t n = from_col;
    for (size_t i = from_col; i < t->len;) {
        size_t j = i;
        while (j < t->len && t->c[j] != U'\r') j++;
        size_t a = i, z = j;
        while (a < z && t->c[a] == U' ') a++;
        while (z > a && t->c[z - 1] == U' ') z--;
        for (size_t k = a; k < z; k++) t->c[n++] = t->c[k];
        if (j < t->len) t->c[n++] = U'\r';
        i = j + 1;
    }
    t->len = n;
}

pocket* chars_from_buffer(size_t from, size_t to) {
    pocket* v = pocket_alloc(ET_WCHAR32, 1, to - from);
    for (size_t i = from; i < to; i++) static_cast<uint32_t*>(pocket_data(v))[i - from] = uint32_t(line_buffer.c[i]);
    return v;
}

// The display form of a dfn value: its text as one vector, lines joined by CR.
void dfn_text_form(word* slot) {
    if (!is_dfn_pocket(*slot)) signal_error(ERR_NONCE, 0, 0, "dfn", __LINE__);
    dfn_render(as_pocket(*slot), false);
    pocket* v = chars_from_buffer(0, line_buffer.len);
    word old = *slot;
    *slot = as_word(v);
    release_slot(&old);
}

const int text_form_installed = (function_text_form_hook = dfn_text_form, 1);
const int listing_installed = (function_listing_hook = write_function_listing, 1);
const int vr_text_installed = (function_vr_text_hook = function_vr_text, 1);

// The line vector of the dfn in Rarg into Rslt.
void nr_dfn_lines() {
    pocket* v = dfn_source_lines(as_pocket(Rarg.pocket));
    release_register(Rslt);
    Rslt.pocket = as_word(v);
}

// The name the definition was asked for by (its last dotted part), kept
// outside the heap while Rarg holds what it names; empty: asked for by value.
char32_t asked_name[256];
size_t asked_name_length = 0;

void keep_asked_name() {
    asked_name_length = 0;
    pocket* a = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!a || !is_simple_char_array(a) || pocket_rank(a) > 1) return;
    uint64_t n = array_element_count(a), from = 0;
    while (n > 0 && char_array_item_code(a, n - 1) == ' ') n--;
    for (uint64_t i = 0; i < n; i++)
        if (char_array_item_code(a, i) == '.') from = i + 1;
    while (from < n && char_array_item_code(a, from) == ' ') from++;
    if (n - from > sizeof asked_name / sizeof asked_name[0]) return;
    for (uint64_t i = from; i < n; i++) asked_name[i - from] = char32_t(char_array_item_code(a, i));
    asked_name_length = size_t(n - from);
}

// The code of the idiom of a direct function that v stands for, alone
// (named: it was assigned) or bound to a namespace; 0 for anything else.
word direct_idiom_of(word v, bool* named) {
    if (!is_token_pocket(v)) return 0;
    word code = tp_word(v, TP_CODE), left = tp_word(v, TP_LEFT), right = tp_word(v, TP_RIGHT);
    if (left < TK_IDIOM_BASE || left >= TK_FUNCTION_POCKET || idiom_name_class(unsigned(left)) != IDIOM_DIRECT)
        return 0;
    if (code == 0 && right == 0) *named = true;
    else if (code == TK_NSREF) *named = false;
    else return 0;
    return left;
}

// The one line of an idiom's direct function, after "name←" when it was
// assigned to the name asked for, as a line vector in Rslt.
void nr_idiom_line(word code, bool named) {
    render_text* t = &line_buffer;
    t->len = 0;
    if (named && asked_name_length) {
        for (size_t i = 0; i < asked_name_length; i++) rt_put(t, asked_name[i]);
        rt_put(t, U'←');
    }
    asked_name_length = 0;
    pocket* form = idiom_display_form(unsigned(code));
    for (uint64_t k = 0; k < array_element_count(form); k++) rt_put(t, char32_t(char_array_item_code(form, k)));
    release_word(as_word(form));
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_NESTED, 1, 1));
    static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[0] = 0;
    pocket* line = chars_from_buffer(0, line_buffer.len);
    static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[0] = as_word(line);
    temps_pop(&hold);
    release_register(Rslt);
    Rslt.pocket = hold.pocket;
}

// The line vector of the definition in Rarg (nothing: no lines) into Rslt.
void nr_lines() {
    pocket* d = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (d && is_dfn_pocket(Rarg.pocket)) {
        nr_dfn_lines();
        return;
    }
    bool named = false;
    if (word code = direct_idiom_of(Rarg.pocket, &named)) {
        nr_idiom_line(code, named);
        return;
    }
    unsigned n = d && is_function_record(d) ? body_line_count(record_body(d)) : 0;
    pocket* v = pocket_alloc(ET_NESTED, 1, n);
    word* items = static_cast<word*>(pocket_data(v));
    if (n == 0) {
        items[0] = as_word(add_ref(shared_empty_char()));
    } else {
        memset(items, 0, n * sizeof(word));
    }
    release_register(Rslt);
    Rslt.pocket = as_word(v);
    int level = 0;  // control structures indent the lines after them
    for (unsigned i = 0; i < n; i++) {
        pocket* line = body_line_text(as_pocket(Rarg.pocket), i, &level);
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[i] = as_word(line);
    }
}

// Lines may have been narrowed by a compaction since they were made.
uint32_t line_char(pocket* line, uint64_t k) { return char_array_item_code(line, k); }

}  // namespace

bool is_idiom_function_value(word v) {
    bool named = false;
    return direct_idiom_of(v, &named) && named;
}

// Converts the value in Rarg in place to its representation: a definition,
// a dfn or nothing through the builder (which reads Rarg and leaves Rslt); a
// primitive or derived function becomes its display form; any other value
// stays as it is.
void representation_item(void (*builder)()) {
    word v = Rarg.pocket;
    // a dfn bound to the namespace it was found in is represented as itself,
    // an operator's too (kept as an operator without operands)
    if (is_token_pocket(v) && tp_word(v, TP_CODE) == TK_NSREF) {
        word d = tp_word(v, TP_LEFT);
        if (is_token_pocket(d) && !tp_word(d, TP_LEFT) && !tp_word(d, TP_RIGHT) && is_dfn_pocket(tp_word(d, TP_CODE)))
            d = tp_word(d, TP_CODE);
        if (is_dfn_pocket(d)) {
            d = counted_word(d);
            release_register(Rarg);
            Rarg.pocket = d;
            v = d;
        }
    }
    bool named = false;
    bool idiom = direct_idiom_of(v, &named) != 0;
    if (is_token_pocket(v) && !idiom) {
        display_object(&Rarg.pocket);
        return;
    }
    if (is_pocket_word(v) && !idiom && !is_function_record(as_pocket(v)) && !is_dfn_pocket(v)) return;
    builder();
    release_register(Rarg);
    Rarg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
}

// Each builder leaves the representation in Rslt and Rarg empty.
static void representation_to_rslt(void (*builder)()) {
    representation_item(builder);
    release_register(Rslt);
    Rslt.pocket = Rarg.pocket;
    Rarg.pocket = 0;
    Rarg.accessor = 0;
}

void nr_build() { representation_to_rslt(nr_lines); }

// The canonical matrix of the definition in Rarg, in Rslt.
void cr_matrix() {
    nr_lines();
    pocket* lines = as_pocket(Rslt.pocket);
    uint64_t n = pocket_shape(lines)[0];
    uint64_t width = 0;
    for (uint64_t i = 0; i < n; i++) {
        pocket* l = as_pocket(static_cast<word*>(pocket_data(lines))[i]);
        if (pocket_shape(l)[0] > width) width = pocket_shape(l)[0];
    }
    if (n == 0) width = 0;
    pocket* m = pocket_alloc_matrix(ET_WCHAR32, n, width);
    lines = as_pocket(Rslt.pocket);
    uint32_t* out = static_cast<uint32_t*>(pocket_data(m));
    for (uint64_t i = 0; i < n; i++) {
        pocket* l = as_pocket(static_cast<word*>(pocket_data(lines))[i]);
        uint64_t len = pocket_shape(l)[0];
        for (uint64_t k = 0; k < width; k++) out[i * width + k] = k < len ? line_char(l, k) : ' ';
    }
    release_register(Rslt);
    Rslt.pocket = as_word(m);
}

// The visual text of the definition in Rarg, in Rslt.
void vr_text() {
    nr_lines();
    pocket* lines = as_pocket(Rslt.pocket);
    uint64_t n = pocket_shape(lines)[0];
    uint64_t total = 0;
    for (uint64_t i = 0; i < n; i++) total += pocket_shape(as_pocket(static_cast<word*>(pocket_data(lines))[i]))[0] + 7;
    if (n) total += 6;
    pocket* v = pocket_alloc(ET_WCHAR32, 1, total);
    lines = as_pocket(Rslt.pocket);
    uint32_t* out = static_cast<uint32_t*>(pocket_data(v));
    uint64_t w = 0;
    const uint32_t separator = 13;
    for (uint64_t i = 0; i < n; i++) {
        char prefix[16];
        if (i == 0) snprintf(prefix, sizeof prefix, "     ");
        else snprintf(prefix, sizeof prefix, "[%llu]", static_cast<unsigned long long>(i));
        unsigned k = 0;
        for (; prefix[k]; k++) out[w++] = uint8_t(prefix[k]);
        if (i == 0) out[w++] = U'∇', k++;
        for (; k < 6; k++) out[w++] = ' ';
        pocket* l = as_pocket(static_cast<word*>(pocket_data(lines))[i]);
        uint64_t len = pocket_shape(l)[0];
        for (uint64_t c = 0; c < len; c++) out[w++] = line_char(l, c);
        out[w++] = separator;
    }
    if (n) {
        for (unsigned k = 0; k < 5; k++) out[w++] = ' ';
        out[w++] = U'∇';
    }
    release_register(Rslt);
    Rslt.pocket = as_word(v);
}

void cr_build() { representation_to_rslt(cr_matrix); }

void vr_build() { representation_to_rslt(vr_text); }

// The system functions name what they show; the builders alone show a value.
static void by_name(void (*build)()) {
    keep_asked_name();
    rarg_function_or_null(false);
    build();
    asked_name_length = 0;
}
void quad_nr() { by_name(nr_build); }
void quad_cr() { by_name(cr_build); }
void quad_vr() { by_name(vr_build); }

// The lines of dfn d, named when it is, as a vector of character vectors
// (counted). The rendered text stays in line_buffer (outside the heap) while
// the lines are allocated; d is not read after the first allocation.
pocket* dfn_source_lines(pocket* d) {
    dfn_render(d, true);
    unsigned n = 1;
    for (size_t i = 0; i < line_buffer.len; i++) n += line_buffer.c[i] == U'\r';
    temps_node hv;
    pocket* v = pocket_alloc(ET_NESTED, 1, n);
    memset(pocket_data(v), 0, n * sizeof(word));
    temps_push(&hv, v);
    size_t from = 0;
    for (unsigned i = 0; i < n; i++) {
        size_t to = from;
        while (to < line_buffer.len && line_buffer.c[to] != U'\r') to++;
        pocket* line = chars_from_buffer(from, to);
        static_cast<word*>(pocket_data(as_pocket(hv.pocket)))[i] = as_word(line);
        from = to + 1;
    }
    temps_pop(&hv);
    return as_pocket(hv.pocket);
}
