// The UTF-16 bridge: character arrays from UTF-16 text and back, width
// conversion of arrays and their items, and decimal text of integers.
#include "text.h"
#include "utf8form.h"
#include "root.h"
#include "heap.h"
#include "error.h"
#include "si.h"
#include <cstring>

namespace {

// Joins the pairs among n units. A surrogate without its partner stays a
// character of its own value, and the unit after it is read as itself.
uint64_t join_pairs(uint32_t* out, const uint16_t* in, uint64_t n) {
    uint64_t k = 0;
    for (uint64_t i = 0; i < n;) {
        uint32_t u = in[i++];
        if (utf16_high(u) && i < n && utf16_low(in[i])) u = utf16_join(u, in[i++]);
        out[k++] = u;
    }
    return k;
}

// The text lives in the slot's vector when there is one; that vector may move
// at any allocation, so callers ask again after each.
inline const uint16_t* text_source(const char16_t* raw, word* slot) {
    if (slot != nullptr && is_pocket_word(*slot))
        return static_cast<const uint16_t*>(pocket_data(as_pocket(*slot)));
    return reinterpret_cast<const uint16_t*>(raw);
}

inline bool is_line_break(const uint16_t* t, uint64_t i, uint64_t count) {
    return t[i] == 13 && i + 1 < count && t[i + 1] == 10;
}

// A one-character vector becomes a scalar in its own block, one word shorter.
void vector_to_scalar(pocket* v) {
    v->flags &= ~uint64_t(0xF0);
    v->w[0] = v->w[1];
    pocket_truncate_words(pw(v), 4);
}

}  // namespace

pocket* utf16_to_char32_array(const char16_t* raw, word* slot, uint64_t start, uint64_t count,
                              unsigned options) {
    pocket* v = pocket_alloc(ET_WCHAR32, 1, count);
    v->flags |= FLAG_NO_SQUEEZE;
    temps_node hold;
    temps_push(&hold, v);
    const uint16_t* src = text_source(raw, slot) + start;
    uint64_t made = join_pairs(static_cast<uint32_t*>(pocket_data(v)), src, count);
    if (made < count) pocket_shrink_to(v, made);
    if (!(options & UTF_KEEP_NO_SQUEEZE)) v->flags &= ~FLAG_NO_SQUEEZE;
    temps_pop(&hold);
    return v;
}

uint64_t utf16z_to_utf32(char32_t* buf, uint64_t capacity, const char16_t* text) {
    const uint16_t* t = reinterpret_cast<const uint16_t*>(text);
    uint64_t k = 0, i = 0;
    while (k < capacity) {
        uint32_t u = t[i++];
        if (u == 0) {
            buf[k] = 0;
            return k;
        }
        // A high surrogate just before the terminator sees 0 here, not a low half.
        if (utf16_high(u) && utf16_low(t[i])) u = utf16_join(u, t[i++]);
        buf[k++] = u;
    }
    return k;
}

uint64_t chars_copy_width(char16_t* buf, uint64_t capacity, const void* data, uint64_t n,
                          unsigned type, bool pairs_allowed) {
    uint64_t m = n < capacity ? n : capacity;
    switch (type) {
    case ET_WCHAR16:
        memcpy(buf, data, m * 2);
        return m;
    case ET_CHAR8:
    case ET_WCHAR8: {
        const uint8_t* s = static_cast<const uint8_t*>(data);
        for (uint64_t i = 0; i < m; ++i) buf[i] = s[i];
        return m;
    }
    case ET_WCHAR32: {
        const uint32_t* s = static_cast<const uint32_t*>(data);
        uint64_t k = 0;
        for (uint64_t i = 0; i < n && k < capacity; ++i) {
            uint32_t c = s[i];
            if (c <= 0xFFFF) {
                buf[k++] = char16_t(c);
                continue;
            }
            // A pair is stored whole or not at all.
            if (k + 1 < capacity) {
                k += utf16_encode_char(c, buf + k);
            } else if (pairs_allowed) {
                break;
            }
            if (!pairs_allowed) signal_error(ERR_DOMAIN, 0, 0, "utf", 632);
        }
        return k;
    }
    default:
        signal_error(ERR_DOMAIN, 0, 0, "utf", 646);
    }
}

uint64_t copy_chars_from_array(char16_t* buf, uint64_t capacity, pocket* a, bool pairs_allowed) {
    if (!pocket_is_array(a))  // a namespace or a reference: one item, not text
        return chars_copy_width(buf, capacity, nullptr, 1, ET_NESTED, pairs_allowed);
    return chars_copy_width(buf, capacity, pocket_data(a), array_element_count(a), pocket_type(a),
                            pairs_allowed);
}

bool utf16_text_to_char_array(const char16_t* raw, word* slot, uint64_t count, unsigned form,
                              unsigned options) {
    if (form == TEXT_FORM_VECTOR || form == TEXT_FORM_SCALAR_OR_VECTOR) {
        pocket* v = utf16_to_char32_array(raw, slot, 0, count, options);
        release_slot(slot);
        *slot = as_word(v);
        if (form == TEXT_FORM_SCALAR_OR_VECTOR && v->w[0] == 1) vector_to_scalar(v);
        return true;
    }
    if (form != TEXT_FORM_LINES && form != TEXT_FORM_MATRIX) return true;

    // Lines end at CR LF; the pair belongs to no line and the text after the
    // last pair is the last line, so there is always at least one.
    const uint16_t* t = text_source(raw, slot);
    uint64_t lines = 1;
    for (uint64_t i = 0; i < count; ++i)
        if (is_line_break(t, i, count)) ++lines, ++i;

    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_NESTED, 1, lines));
    uint64_t pos = 0;
    for (uint64_t l = 0; l < lines; ++l) {
        t = text_source(raw, slot);
        uint64_t end = pos;
        while (end < count && !is_line_break(t, end, count)) ++end;
        pocket* line = utf16_to_char32_array(raw, slot, pos, end - pos, options);
        static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[l] = as_word(line);
        pos = end + 2;
    }
    release_slot(slot);
    *slot = hold.pocket;
    temps_pop(&hold);
    if (form == TEXT_FORM_LINES) return true;

    // The mix runs on the argument registers, so theirs are saved around it.
    // The slot may be one of them: the lines are taken before the registers
    // are saved and the matrix is stored after they are back.
    temps_node arg;
    temps_push(&arg, add_ref(as_pocket(*slot)));
    push_registers_frame(1, 10);
    Rarg.pocket = arg.pocket;
    arg.pocket = 0;
    mix_nested(0);
    arg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    Rslt.cursor = 0;
    pop_registers_frame(1, 10);
    release_slot(slot);
    *slot = arg.pocket;
    temps_pop(&arg);
    return true;
}

void char_array_convert(word* slot, unsigned type, bool keep) {
    if (!is_pocket_word(*slot)) return;
    pocket* p = as_pocket(*slot);
    if (!is_simple_char_array(p)) return;
    if (type != ET_CHAR8 && (type < ET_WCHAR8 || type > ET_WCHAR32)) return;
    unsigned from = pocket_type(p);
    if (from == type) {
        if (keep && !(p->flags & FLAG_NO_SQUEEZE)) {
            array_unshare(slot);
            as_pocket(*slot)->flags |= FLAG_NO_SQUEEZE;
        }
        return;
    }
    // The shape is copied out first: the allocation may move the old array.
    unsigned rank = pocket_rank(p);
    uint64_t shape[16];
    for (unsigned i = 0; i < rank; ++i) shape[i] = p->w[i];
    uint64_t n = array_element_count(p);
    pocket* q = pocket_alloc(type, rank, n);
    for (unsigned i = 0; i < rank; ++i) q->w[i] = shape[i];
    if (rank == 0) q->w[0] = 0;
    if (keep) q->flags |= FLAG_NO_SQUEEZE;
    temps_node hold;
    temps_push(&hold, q);
    p = as_pocket(*slot);
    // A character that does not fit fails here, with the slot untouched.
    chars_copy_n_table[char_table_index(char_kind_of(type), char_kind_of(from))](pocket_data(q),
                                                                                 pocket_data(p), n);
    temps_pop(&hold);
    release_slot(slot);
    *slot = as_word(q);
}

// Items are converted one level deep; anything not a simple character array is
// carried over. Without keep no character item of the result keeps the
// no-squeeze flag; one that already had it is copied first, so an item shared
// with the old array is never changed under it.
void char_items_convert(word* slot, unsigned type, bool keep) {
    if (!is_pocket_word(*slot)) return;
    pocket* p = as_pocket(*slot);
    unsigned kind = pocket_kind_of(p);
    if (kind == KIND_SIMPLE_ARRAY) {
        char_array_convert(slot, type, keep);
        return;
    }
    if (kind != KIND_NESTED_ARRAY) return;
    unsigned rank = pocket_rank(p);
    uint64_t shape[16];
    for (unsigned i = 0; i < rank; ++i) shape[i] = p->w[i];
    uint64_t n = array_element_count(p);
    uint64_t words = n != 0 ? n : 1;  // an empty array still has its prototype
    pocket* q = pocket_alloc(ET_NESTED, rank, n);
    for (unsigned i = 0; i < rank; ++i) q->w[i] = shape[i];
    temps_node hold, item;
    temps_push(&hold, q);
    temps_push(&item, nullptr);
    for (uint64_t i = 0; i < words; ++i) {
        word w = static_cast<word*>(pocket_data(as_pocket(*slot)))[i];
        if (is_pocket_word(w)) {
            add_ref(as_pocket(w));
            item.pocket = w;
            char_array_convert(&item.pocket, type, keep);
            pocket* c = as_pocket(item.pocket);
            if (!keep && is_simple_char_array(c) && (c->flags & FLAG_NO_SQUEEZE)) {
                array_unshare(&item.pocket);
                as_pocket(item.pocket)->flags &= ~FLAG_NO_SQUEEZE;
            }
            w = item.pocket;
            item.pocket = 0;
        }
        static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[i] = w;
    }
    temps_pop(&item);
    temps_pop(&hold);
    release_slot(slot);
    *slot = hold.pocket;
}

uint32_t char_array_item_code(pocket* a, uint64_t index) {
    if (!is_simple_char_array(a) || index >= array_element_count(a)) return 0;
    const void* d = pocket_data(a);
    switch (pocket_type(a)) {
    case ET_WCHAR16: return static_cast<const uint16_t*>(d)[index];
    case ET_WCHAR32: return static_cast<const uint32_t*>(d)[index];
    default: return static_cast<const uint8_t*>(d)[index];
    }
}

template <class T>
static int int_text(T* buf, int32_t v) {
    int k = 0;
    uint32_t u = uint32_t(v);
    if (v < 0) {  // also right for the most negative value, whose magnitude is 2^31
        buf[k++] = T('-');
        u = 0u - u;
    }
    uint32_t power = 1;
    while (u / 10 >= power) power *= 10;
    for (; power != 0; power /= 10) {
        buf[k++] = T('0' + u / power);
        u %= power;
    }
    buf[k] = 0;
    return k;
}

int int_to_char16_text(char16_t* buf, int32_t v) { return int_text(buf, v); }
int int_to_char32_text(char32_t* buf, int32_t v) { return int_text(buf, v); }
