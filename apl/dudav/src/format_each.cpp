// ⍕¨ on a simple numeric vector: one display per chunk of the vector instead
// of one per item, the chunk's text cut at its blanks into the items' texts.
#include "format_each.h"
#include <cstring>
#include "display.h"
#include "error.h"
#include "replicate.h"
#include "root.h"

namespace {

// A chunk's text, each item followed by one blank, stays within this many
// characters.
constexpr uint64_t CHUNK_TEXT_MAX = 2097151;

// The widest text of one item by element type; 0 where none is bounded.
uint64_t widest_item_text(unsigned type) {
    switch (type) {
    case ET_BOOLEAN: return 1;
    case ET_INT8: return 4;
    case ET_INT16: return 6;
    case ET_INT32: return 11;
    case ET_FLOAT64: return 24;
    case ET_CMPX: return 49;
    case ET_DECF_DPD: return 42;
    default: return 0;
    }
}

word* items(pocket* p) { return static_cast<word*>(pocket_data(p)); }

// Items [from, from + n) of the simple vector held by `source`, as a new vector.
pocket* chunk_of(temps_node* source, unsigned type, uint64_t from, uint64_t n) {
    pocket* c = pocket_alloc(type, 1, n);
    c->w[0] = n;
    pocket* s = as_pocket(source->pocket);  // after the allocation: it may have moved
    if (type == ET_BOOLEAN) {
        bits_copy_range(static_cast<uint8_t*>(pocket_data(c)), 0, static_cast<const uint8_t*>(pocket_data(s)), from, n);
    } else {
        uint64_t b = element_type_table[type].bytes;
        memcpy(pocket_data(c), static_cast<const uint8_t*>(pocket_data(s)) + from * b, n * b);
    }
    return c;
}

}  // namespace

uint64_t format_each_chunk_size(unsigned type) {
    uint64_t w = widest_item_text(type);
    return w ? CHUNK_TEXT_MAX / (w + 1) : 0;
}

void format_each_vector() {
    pocket* a = as_pocket(Rarg.pocket);
    unsigned type = pocket_type(a);
    uint64_t n = a->w[0], d = format_each_chunk_size(type);
    if (!d || n == 0) signal_error(ERR_NONCE, 0, 0, "format_each", __LINE__);  // callers send only these
    temps_node source, result, text;
    temps_push(&source, a);
    Rarg.pocket = 0;
    Rarg.accessor = 0;
    pocket* z = pocket_alloc(ET_NESTED, 1, n);
    z->w[0] = n;
    memset(pocket_data(z), 0, n * sizeof(word));
    temps_push(&result, z);
    uint64_t done = 0;
    for (uint64_t from = 0; from < n; from += d) {
        uint64_t m = n - from < d ? n - from : d;
        release_register(Rslt);
        Rarg.pocket = as_word(m == n ? add_ref(as_pocket(source.pocket)) : chunk_of(&source, type, from, m));
        display_capture(0);
        release_register(Rarg);
        if (!is_pocket_word(Rslt.pocket)) signal_error(ERR_NONCE, 0, 0, "format_each", __LINE__);
        temps_push(&text, as_pocket(Rslt.pocket));
        Rslt.pocket = 0;
        uint64_t length = pocket_element_count(as_pocket(text.pocket)), at = 0;
        while (at < length) {
            uint64_t end = at;
            {
                pocket* t = as_pocket(text.pocket);
                unsigned tt = pocket_type(t);
                while (end < length && element_as_char(t, tt, end) != U' ') end++;
            }
            // the display of a vector has exactly one text per item
            if (done == n) signal_error(ERR_NONCE, 0, 0, "format_each", __LINE__);
            pocket* w = pocket_alloc(ET_WCHAR8, 1, end - at);
            w->w[0] = end - at;
            pocket* t = as_pocket(text.pocket);
            unsigned tt = pocket_type(t);
            uint8_t* out = static_cast<uint8_t*>(pocket_data(w));
            for (uint64_t i = at; i < end; i++) out[i - at] = uint8_t(element_as_char(t, tt, i));
            items(as_pocket(result.pocket))[done++] = as_word(w);
            at = end + 1;
        }
        temps_pop(&text);
        release_slot(&text.pocket);
    }
    if (done != n) signal_error(ERR_NONCE, 0, 0, "format_each", __LINE__);
    temps_pop(&result);
    temps_pop(&source);
    release_slot(&source.pocket);
    release_register(Rslt);
    Rslt.pocket = result.pocket;
}
