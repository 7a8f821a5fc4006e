// Monadic ⍕: the value's display as a character array of the value's own
// rank, with direct paths for Boolean and large 8-bit integer arrays that
// write the same text without the layout pass.
#include "display.h"
#include "error.h"
#include "host.h"
#include "root.h"

// The small-integer path pays off only on arrays longer than this.
static constexpr uint64_t SMALL_INTEGER_SHORTCUT_MIN = 400;  // tuned
// Tuned: numbers the direct paths write between interrupt checks (a mask).
static constexpr uint64_t SHORTCUT_POLL_MASK = (uint64_t(1) << 20) - 1;

// The result holds characters only, so an interrupt may let it go half written.
static inline void shortcut_poll(uint64_t i) {
    if ((i & SHORTCUT_POLL_MASK) == SHORTCUT_POLL_MASK && weak_interrupt_waiting())
        take_weak_interrupt("format", __LINE__);
}

// A character result with the leading axes of p and `width` as its last axis
// (a scalar gives a vector); p must not move before this returns.
static pocket* text_result(pocket* p, uint64_t width) {
    unsigned rank = pocket_rank(p);
    uint64_t shape[16];
    for (unsigned k = 0; k + 1 < rank; k++) shape[k] = p->w[k];
    shape[rank ? rank - 1 : 0] = width;
    return pocket_alloc_shaped(ET_WCHAR32, rank ? rank : 1, shape);
}

// Each bit as 0 or 1, one blank between columns.
static void format_boolean_shortcut() {
    pocket* p = as_pocket(Rarg.pocket);
    unsigned rank = pocket_rank(p);
    uint64_t c = rank ? p->w[rank - 1] : 1;
    uint64_t n = pocket_element_count(p);
    pocket* r = text_result(p, c ? 2 * c - 1 : 0);
    Rslt.pocket = as_word(r);
    p = as_pocket(Rarg.pocket);
    const uint8_t* bits = static_cast<const uint8_t*>(pocket_data(p));
    char32_t* out = static_cast<char32_t*>(pocket_data(r));
    for (uint64_t i = 0; i < n; i++) {
        *out++ = U'0' + ((bits[i >> 3] >> (7 - (i & 7))) & 1);
        if ((i + 1) % c) *out++ = U' ';
        shortcut_poll(i);
    }
}

static inline unsigned int8_width(int v) { return 1u + (v > 9 || v < -9) + (v >= 100 || v <= -100) + (v < 0); }

// Numbers right-aligned in columns as wide as their widest number, one blank
// apart: the layout the display gives an 8-bit integer array.
static void format_small_integer_shortcut(uint64_t n) {
    pocket* p = as_pocket(Rarg.pocket);
    unsigned rank = pocket_rank(p);
    uint64_t c = rank ? p->w[rank - 1] : 1;
    temps_node widths;
    temps_push(&widths, pocket_alloc(ET_INT8, 1, c));
    p = as_pocket(Rarg.pocket);
    uint8_t* w = static_cast<uint8_t*>(pocket_data(as_pocket(widths.pocket)));
    const int8_t* v = static_cast<const int8_t*>(pocket_data(p));
    for (uint64_t j = 0; j < c; j++) w[j] = 1;
    for (uint64_t i = 0; i < n; i++) {
        uint8_t k = uint8_t(int8_width(v[i]));
        if (k > w[i % c]) w[i % c] = k;
        shortcut_poll(i);
    }
    uint64_t total = c - 1;
    for (uint64_t j = 0; j < c; j++) total += w[j];
    pocket* r = text_result(p, total);
    Rslt.pocket = as_word(r);
    p = as_pocket(Rarg.pocket);
    v = static_cast<const int8_t*>(pocket_data(p));
    w = static_cast<uint8_t*>(pocket_data(as_pocket(widths.pocket)));
    char32_t* out = static_cast<char32_t*>(pocket_data(r));
    for (uint64_t i = 0; i < n; i++) {
        uint64_t j = i % c;
        if (j) *out++ = U' ';
        int x = v[i];
        unsigned k = int8_width(x);
        for (unsigned b = k; b < w[j]; b++) *out++ = U' ';
        char32_t* end = out + k;
        unsigned u = unsigned(x < 0 ? -x : x);
        do *--end = U'0' + u % 10; while (u /= 10);
        if (x < 0) *--end = HIGH_MINUS;
        out += k;
        shortcut_poll(i);
    }
    temps_pop(&widths);
    release_slot(&widths.pocket);
}

void format_monadic_handler() {
    release_register(Rslt);
    if (is_pocket_word(Rarg.pocket)) {
        pocket* p = as_pocket(Rarg.pocket);
        if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY) {
            unsigned type = pocket_type(p);
            uint64_t n = pocket_element_count(p);
            if (is_char_type(type)) {
                Rslt.pocket = as_word(add_ref(p));
                return;
            }
            if (type == ET_BOOLEAN) return format_boolean_shortcut();
            if (type == ET_INT8 && n > SMALL_INTEGER_SHORTCUT_MIN) return format_small_integer_shortcut(n);
        }
    }
    display_capture(0);
    if (is_pocket_word(Rslt.pocket)) as_pocket(Rslt.pocket)->flags &= ~FLAG_NO_SQUEEZE;
}
