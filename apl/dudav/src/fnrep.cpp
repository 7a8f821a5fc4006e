// Text of stored code: the lines of a definition as text, and ⎕NR, ⎕CR and
// ⎕VR built from them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "display.h"
#include "error.h"
#include "evaluator.h"
#include "fnbody.h"
#include "heap.h"
#include "linerender.h"
#include "names.h"
#include "sysnames.h"
#include "text.h"
#include "tokens.h"
#include "util.h"

// Lines are rendered into this buffer, outside the heap, then copied.
static render_text line_buffer = {nullptr, 0, 0};

// ---- lines of a definition ----

pocket* body_line_text(pocket* record, unsigned i) {
    pocket* body = record_body(record);
    const uint8_t* d = body_bytes(body);
    render_text* t = &line_buffer;
    t->len = 0;
    uint64_t start = body_line_start(body, i);
    if (body_indent_bytes(body))
        for (unsigned k = d[start - 1]; k > 0; k--) rt_put(t, ' ');
    render_token_line(t, d, record_name_list(record), start, body_line_last(body, i), ~uint64_t(0), false);
    pocket* v = pocket_alloc(ET_WCHAR32, 1, t->len);
    memcpy(pocket_data(v), t->c, t->len * sizeof(char32_t));
    return v;
}

namespace {

// The line vector of the definition in Rarg (nothing: no lines) into Rslt.
void nr_lines() {
    pocket* d = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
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
    for (unsigned i = 0; i < n; i++) {
        pocket* line = body_line_text(as_pocket(Rarg.pocket), i);
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[i] = as_word(line);
    }
}

// Lines may have been narrowed by a compaction since they were made.
uint32_t line_char(pocket* line, uint64_t k) { return char_array_item_code(line, k); }

}  // namespace

void nr_build() {
    nr_lines();
    release_register(Rarg);
}

void cr_build() {
    nr_lines();
    release_register(Rarg);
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

void vr_build() {
    nr_lines();
    release_register(Rarg);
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

void quad_nr() {
    rarg_function_or_null(false);
    nr_build();
}
void quad_cr() {
    rarg_function_or_null(false);
    cr_build();
}
void quad_vr() {
    rarg_function_or_null(false);
    vr_build();
}
