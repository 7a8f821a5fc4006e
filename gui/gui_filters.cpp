// The FileBox's file-type filter: the walks over the items of its Filters
// value that check it and build the text of zero-ended strings.
#include "gui_filters.h"
#include "utf8form.h"
#include "error.h"
#include "gui_model.h"
#include "elemread.h"

namespace {

bool is_text(word v) { return gui_is_text(v); }

// fn(description) and fn(pattern) for each item, in that order; a text
// value is both.
template <typename F>
void filter_items_apply(word value, F fn) {
    if (is_text(value)) {
        fn(value);
        fn(value);
        return;
    }
    if (!is_pocket_word(value) || pocket_kind_of(as_pocket(value)) != KIND_NESTED_ARRAY) return;
    uint64_t n = pocket_element_count(as_pocket(value));
    for (uint64_t i = 0; i < n; i++) {
        word item = gui_items(value)[i];
        if (!is_pocket_word(item) || pocket_kind_of(as_pocket(item)) != KIND_NESTED_ARRAY) continue;
        uint64_t k = pocket_element_count(as_pocket(item));
        if (!k) continue;
        word r = gui_items(item)[0];
        fn(k > 1 ? gui_items(item)[1] : r);
        fn(r);
    }
}

int filter_item_check(word item) {
    if (!is_pocket_word(item)) return ERR_DOMAIN;
    pocket* p = as_pocket(item);
    if (pocket_rank(p) > 1) return ERR_RANK;
    uint64_t k = pocket_element_count(p);
    if (k > 2) return ERR_LENGTH;
    if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY) return k && is_text(item) ? 0 : ERR_DOMAIN;
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY) return ERR_DOMAIN;
    for (uint64_t i = 0; i < k; i++)
        if (!is_text(gui_items(item)[i])) return ERR_DOMAIN;
    return k ? 0 : ERR_DOMAIN;
}

}  // namespace

int filter_value_check(word value) {
    if (!is_pocket_word(value)) return ERR_DOMAIN;
    if (pocket_rank(as_pocket(value)) > 1) return ERR_RANK;
    if (is_text(value)) return 0;
    if (pocket_kind_of(as_pocket(value)) != KIND_NESTED_ARRAY) return ERR_DOMAIN;
    uint64_t n = pocket_element_count(as_pocket(value));
    for (uint64_t i = 0; i < n; i++)
        if (int e = filter_item_check(gui_items(value)[i])) return e;
    return 0;
}

size_t filter_text(word value, char16_t* out, size_t cap) {
    size_t at = 0;
    auto put = [&](char16_t c) {
        if (at < cap) out[at] = c;
        at++;
    };
    filter_items_apply(value, [&](word t) {
        if (!is_text(t)) return;
        pocket* p = as_pocket(t);
        uint64_t n = pocket_element_count(p);
        for (uint64_t i = 0; i < n; i++) {
            uint32_t c = pocket_char(p, i);
            // beyond the 16-bit plane as a surrogate pair, never cut
            char16_t units[2];
            for (unsigned k = 0, m = utf16_encode_char(c, units); k < m; k++) put(units[k]);
        }
        put(0);
    });
    put(0);
    return at;
}
