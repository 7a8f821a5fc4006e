// I-beam 49374: where each line of a defined function or dfn begins in its
// code body, the positions the state indicator and tools map offsets with.
#include "dfn.h"
#include "error.h"
#include "evaluator.h"
#include "fnbody.h"
#include "heap.h"
#include "ibeam.h"
#include "pocket.h"

namespace {

constexpr const char* SRC = "linetable";

// The start of every line of the body and one past its last byte. The body
// can reach 65535 bytes: the offsets are int16 while they fit, int32 beyond.
pocket* line_starts(pocket* body) {
    unsigned n = body_line_count(body);
    uint64_t end = n ? body_line_last(body, n - 1) + 1 : body_tokens_start(body);
    unsigned type = end <= 32767 ? ET_INT16 : ET_INT32;
    pocket* r = vector_alloc_unsqueezable(type, n + 1);  // may move body
    return r;
}

void fill_line_starts(pocket* r, pocket* body) {
    unsigned n = body_line_count(body);
    uint64_t end = n ? body_line_last(body, n - 1) + 1 : body_tokens_start(body);
    auto put = [&](unsigned i, uint64_t v) {
        if (pocket_type(r) == ET_INT16) static_cast<int16_t*>(pocket_data(r))[i] = int16_t(v);
        else static_cast<int32_t*>(pocket_data(r))[i] = int32_t(v);
    };
    for (unsigned i = 0; i < n; i++) put(i, body_line_start(body, i));
    put(n, end);
}

word code_body_of(pocket* f) {
    if (is_function_record(f)) return as_word(record_body(f));
    if (is_dfn_record(f)) {
        word c = pword(f, DW_CODE);
        if (is_pocket_word(c) && pocket_kind_of(as_pocket(c)) == KIND_CODE_BODY) return c;
    }
    return 0;
}

void function_line_table() {
    pocket* f = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    word body = f ? code_body_of(f) : 0;
    if (!body) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    pocket* r = line_starts(as_pocket(body));
    // the allocation may have moved the record: find its body again
    fill_line_starts(r, as_pocket(code_body_of(as_pocket(Rarg.pocket))));
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}

}  // namespace

void function_line_table_install() { ibeam_install(49374, function_line_table); }
