// ⎕DR: the conversion code of an array's element type, and conversions
// between element types by reinterpreting bits or by value with a mask.
#include "quaddr.h"
#include <cmath>
#include <cstring>
#include "accessor.h"
#include "decquad.h"
#include "elemread.h"
#include "error.h"
#include "heap.h"
#include "names.h"
#include "net_names.h"
#include "nfile.h"
#include "root.h"

namespace {
// Reports an array's type code, or converts an array in one or two steps. The dyadic form first
// reinterprets the right argument's bits as the first type (dr_reinterpret). With one code that is
// the result; with two, dr_convert then converts each element by value to the second type and the
// result is a pair, the converted array and a boolean mask of the elements that kept their value.
// The arrays in progress sit in temps nodes, because allocations may move them, and their counts
// pass into the result at the end.
const char SRC[] = "qnfiles";

// By element type; anything that is not a simple array reports the nested code.
const int32_t dr_code_table[16] = {82, 11, 83, 163, 323, 645, 326, 80, 160, 320, 1289, -1, 1287, 643, 0, 0};

bool is_char_type(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }
// Widths are counted in bits, not bytes, because booleans are packed eight to a byte.
uint64_t bits_of(unsigned t) { return uint64_t(1) << element_type_table[t].log2_bits; }

// The integer range of a type; false for types without one.
bool type_value_range(unsigned t, int64_t* lo, int64_t* hi) {
    switch (t) {
        case ET_CHAR8: case ET_WCHAR8: *lo = 0, *hi = 255; return true;
        case ET_BOOLEAN: *lo = 0, *hi = 1; return true;
        case ET_INT8: *lo = -128, *hi = 127; return true;
        case ET_INT16: *lo = -32768, *hi = 32767; return true;
        case ET_INT32: *lo = INT32_MIN, *hi = INT32_MAX; return true;
        case ET_WCHAR16: *lo = 0, *hi = 65535; return true;
        case ET_WCHAR32: *lo = 0, *hi = 4294967295ll; return true;
        default: return false;
    }
}

// Code 326, which the monadic form reports for nested arrays, is refused before the lookup, as
// there is no flat element to convert to. A negative lookup result means an unknown code.
unsigned dr_type_of_code(int32_t code) {
    if (code == 326) signal_error(ERR_DOMAIN, NM_LEFT, 0, SRC, __LINE__);
    int t = conversion_code_type(code);
    if (t < 0) signal_error(ERR_DOMAIN, NM_CODE, 0, SRC, __LINE__);
    return unsigned(t);
}

// The right argument reinterpreted as type t, in the slot.
void dr_reinterpret(word* slot, unsigned t) {
    pocket* y = as_pocket(*slot);
    unsigned s = pocket_type(y);
    unsigned rank = pocket_rank(y) ? pocket_rank(y) : 1;
    uint64_t shape[15];
    if (pocket_rank(y)) memcpy(shape, pocket_shape(y), rank * sizeof(uint64_t));
    else shape[0] = 1;
    uint64_t last = shape[rank - 1];
    uint64_t bits = last * bits_of(s);
    // Dividing back detects a product that wrapped around 64 bits.
    if (last && bits / bits_of(s) != last) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    if (bits % bits_of(t)) signal_error(ERR_LENGTH, NM_BITS, 0, SRC, __LINE__);
    // A scalar goes on even when the types agree, because its result must become a vector of one
    // element.
    if (s == t && pocket_rank(y)) return;
    shape[rank - 1] = bits / bits_of(t);
    uint64_t total_bits = pocket_element_count(y) * bits_of(s);
    pocket* r = pocket_alloc_shaped(t, rank, shape);
    // Fetched again, since the allocation may have moved the source.
    y = as_pocket(*slot);
    // Rounded up for a boolean scalar read as boolean: its single bit still needs one byte.
    memcpy(pocket_data(r), pocket_data(y), size_t((total_bits + 7) / 8));
    // The translation is applied to the copy, so the source array keeps its bytes. The table of
    // tie entry 0 is preferred, with the default one as the fallback.
    if (s == ET_CHAR8 && native_tie_table[0].translate_state) {
        build_default_tables();
        const uint8_t* table = native_tie_table[0].write_table ? native_tie_table[0].write_table : default_write_table;
        uint8_t* d = static_cast<uint8_t*>(pocket_data(r));
        for (uint64_t k = 0; k < total_bits / 8; k++) d[k] = table[d[k]];
    }
    release_slot(slot);
    *slot = as_word(r);
    uint64_t n = pocket_element_count(r);
    // Arbitrary bits can spell an infinity or a NaN, which are refused with DOMAIN ERROR. The
    // result is already in the slot by now, so the caller's temps node owns it if the error is
    // raised. Complex elements count as two doubles each.
    bool bad = false;
    if (t == ET_FLOAT64 || t == ET_CMPX) {
        const double* d = static_cast<const double*>(pocket_data(r));
        for (uint64_t k = 0; k < n * (t == ET_CMPX ? 2 : 1) && !bad; k++) bad = !std::isfinite(d[k]);
    } else if (t == ET_DECF_DPD) {
        const decQuad* d = static_cast<const decQuad*>(pocket_data(r));
        for (uint64_t k = 0; k < n && !bad; k++) bad = !dq_is_finite(d[k]);
    }
    if (bad) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
}

// One element of the source as a whole number, false when it is not one.
bool element_whole(const void* d, unsigned s, uint64_t k, int64_t* out) {
    switch (s) {
        case ET_CHAR8: case ET_WCHAR8: case ET_WCHAR16: case ET_WCHAR32: *out = element_char(d, s, k); return true;
        case ET_BOOLEAN: case ET_INT8: case ET_INT16: case ET_INT32: case ET_INT64:
            *out = element_int(d, s, k);
            return true;
        case ET_FLOAT64: {
            double x = static_cast<const double*>(d)[k];
            // The bounds lie just inside the int64 range, so the cast is defined. Written as a
            // negated test, the condition also refuses a NaN, for which both comparisons are
            // false.
            if (!(x >= -9.2e18 && x <= 9.2e18) || x != std::floor(x)) return false;
            *out = int64_t(x);
            return true;
        }
        case ET_CMPX: {
            const double* c = static_cast<const double*>(d) + 2 * k;
            if (c[1] != 0 || !(c[0] >= -9.2e18 && c[0] <= 9.2e18) || c[0] != std::floor(c[0])) return false;
            *out = int64_t(c[0]);
            return true;
        }
        case ET_DECF_DPD: {
            const decQuad& v = static_cast<const decQuad*>(d)[k];
            // A decimal is whole when rounding it to an integer leaves it equal to itself.
            if (!dq_is_finite(v) || dq_compare(dq_round_integral(v), v) != 0) return false;
            return dq_integral_to_int64(v, out);
        }
        default: return false;
    }
}

// One element as a float, false when it has none (a complex number with an
// imaginary part).
bool element_real(const void* d, unsigned s, uint64_t k, double* out) {
    switch (s) {
        case ET_FLOAT64: *out = static_cast<const double*>(d)[k]; return true;
        case ET_CMPX: {
            const double* c = static_cast<const double*>(d) + 2 * k;
            if (c[1] != 0) return false;
            *out = c[0];
            return true;
        }
        // A decimal can lie outside the range of a double, so the converted value must still be
        // finite.
        case ET_DECF_DPD: *out = dq_to_double(static_cast<const decQuad*>(d)[k]); return std::isfinite(*out);
        default: {
            int64_t v;
            if (!element_whole(d, s, k, &v)) return false;
            *out = double(v);
            return true;
        }
    }
}

// Conversion by value of the array in src to type b: the converted array
// and its mask (1 where the element kept its value).
void dr_convert(word* src, unsigned b, word* converted, word* mask) {
    pocket* y = as_pocket(*src);
    unsigned a = pocket_type(y), rank = pocket_rank(y);
    uint64_t n = pocket_element_count(y);
    pocket* r = pocket_alloc_shaped(b, rank, pocket_shape(y));
    *converted = as_word(r);
    pocket* m = pocket_alloc_shaped(ET_BOOLEAN, rank, pocket_shape(as_pocket(*src)));
    *mask = as_word(m);
    r = as_pocket(*converted);
    y = as_pocket(*src);
    const void* d = pocket_data(y);
    uint8_t* md = static_cast<uint8_t*>(pocket_data(m));
    uint8_t* rd = static_cast<uint8_t*>(pocket_data(r));
    int64_t lo, hi;
    bool ranged = type_value_range(b, &lo, &hi);
    unsigned size = element_type_table[b].bytes;
    for (uint64_t k = 0; k < n; k++) {
        bool ok;
        if (ranged) {
            int64_t v = 0;
            ok = element_whole(d, a, k, &v) && v >= lo && v <= hi;
            // An element that does not fit becomes a blank in character types and 0 in the others.
            // An int16 300 converted to int8 gives 0, and to an 8-bit character type 32; its mask
            // bit is not set in either case.
            if (!ok) v = is_char_type(b) ? 32 : 0;
            switch (b) {
                // Bits run from the high end of each byte: element 10 is mask 0x20 in byte 1. The
                // result mask below uses the same order.
                case ET_BOOLEAN: if (v) rd[k >> 3] |= uint8_t(0x80 >> (k & 7)); break;
                case ET_CHAR8: case ET_WCHAR8: case ET_INT8: rd[k] = uint8_t(v); break;
                case ET_INT16: case ET_WCHAR16: { uint16_t x = uint16_t(v); memcpy(rd + 2 * k, &x, 2); break; }
                default: { uint32_t x = uint32_t(v); memcpy(rd + 4 * k, &x, 4); break; }
            }
        } else {
            double x = 0;
            // Characters take part by their code point, so the letter A converts to 65.
            if (is_char_type(a)) {
                x = element_char(d, a, k);
                ok = true;
            } else if (b == ET_DECF_DPD && a == ET_DECF_DPD) {
                ok = true;
            } else {
                ok = element_real(d, a, k, &x);
            }
            // A complex 3J4 has no real value, so a float result gets 0 and no mask bit; 3J0 gives
            // 3 and a set bit.
            if (!ok) x = 0;
            if (b == ET_FLOAT64) memcpy(rd + 8 * k, &x, 8);
            else if (b == ET_CMPX) {
                double c[2] = {x, 0};
                if (a == ET_CMPX) memcpy(c, static_cast<const double*>(d) + 2 * k, 16), ok = true;
                memcpy(rd + 16 * k, c, 16);
            } else {
                decQuad q = a == ET_DECF_DPD ? static_cast<const decQuad*>(d)[k] : dq_from_double(x);
                memcpy(rd + size * k, &q, size);
            }
        }
        if (ok) md[k >> 3] |= uint8_t(0x80 >> (k & 7));
    }
}
}  // namespace

void quad_dr_monadic() {
    word w = Rarg.pocket;
    int32_t code = 326;
    // Nested arrays and anything else that is not a simple array keep the preset 326.
    if (is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_SIMPLE_ARRAY) code = dr_code_table[pocket_type(as_pocket(w))];
    pocket* r = scalar_int_array(code);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}

void (*net_cast_hook)() = nullptr;

void quad_dr_dyadic() {
    // A namespace on either side hands the whole call to the hook before any argument check. While
    // the hook is null, such arguments go through the ordinary checks below.
    if (net_cast_hook && ((is_pocket_word(Larg.pocket) && is_space_value(Larg.pocket)) ||
                          (is_pocket_word(Rarg.pocket) && is_space_value(Rarg.pocket)))) {
        net_cast_hook();
        return;
    }
    accessor& x = left_accessor;
    acc_init_target_msg(&x, &Larg.pocket, ET_INT32, NM_LEFT);
    if (x.rank > 1) signal_error(ERR_RANK, NM_LEFT, 0, SRC, __LINE__);
    pocket* y = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!y || pocket_kind_of(y) != KIND_SIMPLE_ARRAY || pocket_type(y) == ET_RATS)
        signal_error(ERR_DOMAIN, NM_RIGHT, 0, SRC, __LINE__);
    uint64_t count = x.count;
    // Three codes get their own DOMAIN ERROR message, so this test must precede the general length
    // test.
    if (count == 3) signal_error(ERR_DOMAIN, NM_THREE, 0, SRC, __LINE__);
    if (count != 1 && count != 2) signal_error(ERR_LENGTH, NM_LEFT, 0, SRC, __LINE__);
    // A single element is already loaded by the initialization. With two, each call of the routine
    // fetches the next one, so the first needs a call as well.
    if (count > 1) x.routine(&x);
    unsigned a = dr_type_of_code(x.value.i32);
    unsigned b = a;
    if (count == 2) {
        x.routine(&x);
        b = dr_type_of_code(x.value.i32);
    }
    temps_node work;
    // The extra reference lets dr_reinterpret release and replace the slot's array while Rarg
    // keeps its own.
    temps_push(&work, add_ref(y));
    dr_reinterpret(&work.pocket, a);
    if (count == 1) {
        temps_pop(&work);
        nfile_set_result(as_pocket(work.pocket));
        return;
    }
    temps_node converted, mask;
    // The nodes are pushed empty so that both results are tracked from the moment dr_convert
    // stores them.
    temps_push(&converted, nullptr);
    temps_push(&mask, nullptr);
    // Equal types need no conversion: the reinterpreted array is used as it is, with a mask of all
    // ones.
    if (a == b) {
        converted.pocket = as_word(add_ref(as_pocket(work.pocket)));
        pocket* w = as_pocket(work.pocket);
        pocket* m = pocket_alloc_shaped(ET_BOOLEAN, pocket_rank(w), pocket_shape(w));
        uint64_t n = pocket_element_count(m);
        uint8_t* md = static_cast<uint8_t*>(pocket_data(m));
        memset(md, 0xFF, size_t(n / 8));
        // Sets the leading n mod 8 bits. For n = 10 one full byte is followed by 0xFF00 >> 2,
        // whose low byte is 0xC0.
        if (n % 8) md[n / 8] = uint8_t(0xFF00 >> (n % 8));
        mask.pocket = as_word(m);
    } else {
        dr_convert(&work.pocket, b, &converted.pocket, &mask.pocket);
    }
    // Allocated while the three nodes are still pushed, since it may move their arrays; they are
    // popped in reverse order straight after.
    pocket* r = pocket_alloc(ET_NESTED, 1, 2);
    temps_pop(&mask);
    temps_pop(&converted);
    temps_pop(&work);
    // The work array's count is dropped here, whereas those of the converted array and the mask
    // move into the result's items.
    release_slot(&work.pocket);
    // Marked against squeezing so that the array keeps the element type the caller asked for.
    as_pocket(converted.pocket)->flags |= FLAG_NO_SQUEEZE;
    word* items = static_cast<word*>(pocket_data(r));
    items[0] = converted.pocket;
    items[1] = mask.pocket;
    nfile_set_result(r);
}
