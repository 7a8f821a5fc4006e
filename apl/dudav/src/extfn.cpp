// The check of arrays that external calls return: such an array was built
// from bytes that came from outside, so nothing in it is taken on trust.
#include "extfn.h"
#include "arith_init.h"
#include "error.h"
#include "root.h"

namespace {

void check_item(word w) {
    if (!is_pocket_word(w)) signal_error(ERR_DOMAIN, 0, 0, "extfn", __LINE__);
    pocket* p = as_pocket(w);
    unsigned kind = pocket_kind_of(p);
    if (kind != KIND_SIMPLE_ARRAY && kind != KIND_NESTED_ARRAY) return;   // a scalar ref, a namespace ...
    unsigned rank = pocket_rank(p);
    uint64_t n = 1;
    for (unsigned k = 0; k < rank; k++) {
        uint64_t d = pocket_shape(p)[k];
        if (d && n > UINT64_MAX / d) signal_error(ERR_LENGTH, 0, 0, "extfn", __LINE__);
        n *= d;
    }
    unsigned type = kind == KIND_NESTED_ARRAY ? unsigned(ET_NESTED) : pocket_type(p);
    if (n > (uint64_t(1) << 56) || pocket_size_words(type, rank, n) > pocket_block_words(p))
        signal_error(ERR_LENGTH, 0, 0, "extfn", __LINE__);
    if (kind == KIND_SIMPLE_ARRAY) {
        array_check_finite(p, n);
        return;
    }
    word* items = static_cast<word*>(pocket_data(p));
    if (n == 0) {
        if (!items[0] && pocket_size_words(ET_NESTED, rank, 1) <= pocket_block_words(p))
            items[0] = as_word(add_ref(shared_empty_numeric()));
        return;
    }
    for (uint64_t i = 0; i < n; i++) {
        if (!items[i]) signal_error(ERR_VALUE, 0, 0, "extfn", __LINE__);
        check_item(items[i]);
    }
}

}  // namespace

bool external_result_plain = false;

void external_result_check(word result, bool plain) {
    fp_status_clear();
    if (plain) return;
    check_item(result);
}
