// Automation values: clearing and copying VARIANTs, and the changes of type
// the interpreter asks of the platform. Every numeric change goes through an
// exact decimal of the value, so ranges and rounding (halves to even) are
// judged on the value itself, never on a rounded double.
#define DECNUMDIGITS 64
#include <decNumber.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "com_types.h"

// Manages what a VARIANT owns and converts between its types. VariantInit only zeroes memory and
// frees nothing, so it is for storage that owns nothing yet, while VariantClear gives up the
// contents first. For a change to a number, value_of spells the source as text and parses it into
// a decNumber, then whole_in, to_decimal or strtod brings that into the target type. Results are
// built in a local and replace the destination last, so a conversion that fails leaves it as it
// was, and source and destination may be the same VARIANT.
void VariantInit(VARIANT* v) {
    memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

// A by-reference VARIANT owns nothing, so it is just reset. VT_ARRAY is tested before the plain
// types because an array of strings holds a SAFEARRAY, not a BSTR. If the array cannot be
// destroyed, v is left as it was and still owns it.
HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    VARTYPE t = v->vt;
    if (!(t & VT_BYREF)) {
        if (t & VT_ARRAY) {
            if (v->parray) {
                HRESULT h = SafeArrayDestroy(v->parray);
                if (FAILED(h)) return h;
            }
        } else if (t == VT_BSTR) {
            SysFreeString(v->bstrVal);
        } else if ((t == VT_UNKNOWN || t == VT_DISPATCH) && v->punkVal) {
            v->punkVal->Release();
        }
    }
    VariantInit(v);
    return S_OK;
}

// Makes to an owner in its own right: arrays and strings are duplicated, interfaces get another
// reference. A by-reference source stays one, and both then point at the same storage.
HRESULT VariantCopy(VARIANT* to, const VARIANT* from) {
    if (!to || !from) return E_INVALIDARG;
    if (to == from) return S_OK;
    VARIANT n;
    // The bitwise copy already settles plain values, null pointers and by-reference ones; the
    // branches below replace or count only what is owned.
    memcpy(&n, from, sizeof n);
    VARTYPE t = from->vt;
    if (!(t & VT_BYREF)) {
        if (t & VT_ARRAY) {
            if (from->parray && FAILED(SafeArrayCopy(from->parray, &n.parray))) return E_OUTOFMEMORY;
        } else if (t == VT_BSTR && from->bstrVal) {
            n.bstrVal = SysAllocStringLen(from->bstrVal, SysStringLen(from->bstrVal));
            if (!n.bstrVal) return E_OUTOFMEMORY;
        } else if ((t == VT_UNKNOWN || t == VT_DISPATCH) && from->punkVal) {
            from->punkVal->AddRef();
        }
    }
    // Cleared only after the copy is complete, since from may lie inside something that to owns,
    // such as an element of its array. If clearing fails, the finished copy is released again.
    HRESULT h = VariantClear(to);
    if (FAILED(h)) {
        VariantClear(&n);
        return h;
    }
    memcpy(to, &n, sizeof n);
    return S_OK;
}

// Follows the reference and copies the value behind it. A reference to a VARIANT is followed
// again, because that one may be a reference itself.
HRESULT VariantCopyInd(VARIANT* to, const VARIANT* from) {
    if (!to || !from) return E_INVALIDARG;
    if (!(from->vt & VT_BYREF)) return VariantCopy(to, from);
    VARTYPE t = VARTYPE(from->vt & ~VT_BYREF);
    if (!from->byref) return E_INVALIDARG;
    if (t == VT_VARIANT) return VariantCopyInd(to, from->pvarVal);
    // Only borrows the value it points to, so it must not be cleared; VariantCopy makes the owned
    // copy.
    VARIANT direct;
    VariantInit(&direct);
    direct.vt = t;
    if (t == VT_DECIMAL) {
        direct.decVal = *static_cast<const DECIMAL*>(from->byref);
        // A DECIMAL fills the whole VARIANT and its first field lies over vt, so the assignment
        // above overwrote the tag.
        direct.vt = VT_DECIMAL;
    } else if (t & VT_ARRAY) {
        direct.parray = *static_cast<SAFEARRAY* const*>(from->byref);
    } else {
        // Exactly the size of the target is read, since reading 8 bytes through a pointer to a
        // VT_I2 would run past it. The 8 covers the wide numbers as well as strings and interface
        // pointers.
        size_t size = t == VT_I1 || t == VT_UI1 ? 1 : t == VT_I2 || t == VT_UI2 || t == VT_BOOL ? 2
                      : t == VT_I4 || t == VT_UI4 || t == VT_INT || t == VT_UINT || t == VT_R4 || t == VT_ERROR ? 4
                                                                                                               : 8;
        memcpy(&direct.llVal, from->byref, size);
    }
    return VariantCopy(to, &direct);
}

namespace {

// 64 digits hold any 64-bit integer or 29-digit DECIMAL in full. A tie goes to the even neighbour:
// 2.5 gives 2 and 3.5 gives 4.
decContext context() {
    decContext c;
    decContextDefault(&c, DEC_INIT_BASE);
    c.digits = DECNUMDIGITS;
    c.emax = 999999;
    c.emin = -999999;
    c.round = DEC_ROUND_HALF_EVEN;
    // With traps off, errors only set bits in c.status, which the callers test, and raise no
    // signal.
    c.traps = 0;
    return c;
}

// decNumber also reads words such as "NaN" and "Infinity" as valid, so they are refused
// separately.
bool from_text(decNumber* n, const char* text) {
    decContext c = context();
    decNumberFromString(n, text, &c);
    return !(c.status & DEC_Conversion_syntax) && !decNumberIsNaN(n) && !decNumberIsInfinite(n);
}

// The digits of a non-negative 128-bit integer.
void u128_text(unsigned __int128 v, char* out) {
    char buffer[48];
    int k = 0;
    // Digits come out lowest first and are turned round below. The do loop makes 0 come out as
    // "0"; the largest value has 39 digits, which fits the buffer.
    do buffer[k++] = char('0' + int(v % 10)), v /= 10;
    while (v);
    for (int i = 0; i < k; i++) out[i] = buffer[k - 1 - i];
    out[k] = 0;
}

// Trims blanks and tabs at both ends, then takes visible ASCII only: " 12 " gives "12", while "1
// 2", an empty string or one too long for room gives false.
bool text_of_bstr(BSTR b, char* out, size_t room) {
    uint32_t n = SysStringLen(b);
    size_t k = 0;
    uint32_t i = 0;
    while (i < n && (b[i] == u' ' || b[i] == u'\t')) i++;
    while (n > i && (b[n - 1] == u' ' || b[n - 1] == u'\t')) n--;
    if (i == n) return false;
    for (; i < n; i++) {
        if (b[i] > 0x7E || b[i] < 0x21 || k + 1 >= room) return false;
        out[k++] = char(b[i]);
    }
    out[k] = 0;
    return true;
}

// The exact value of a numeric or text VARIANT (by reference followed).
HRESULT value_of(const VARIANT* v, decNumber* n) {
    VARIANT direct;
    VariantInit(&direct);
    if (v->vt & VT_BYREF) {
        // A string behind a reference is borrowed and not copied, so there is nothing to free on
        // any return.
        if ((v->vt & ~VT_BYREF) == VT_BSTR) {
            direct.vt = VT_BSTR;
            direct.bstrVal = *static_cast<BSTR*>(v->byref);
        } else if (FAILED(VariantCopyInd(&direct, v))) {
            return DISP_E_TYPEMISMATCH;
        }
        v = &direct;
    }
    char text[160];
    switch (v->vt) {
        case VT_EMPTY: snprintf(text, sizeof text, "0"); break;
        case VT_I1: snprintf(text, sizeof text, "%d", int(v->cVal)); break;
        case VT_UI1: snprintf(text, sizeof text, "%u", unsigned(v->bVal)); break;
        case VT_I2: snprintf(text, sizeof text, "%d", int(v->iVal)); break;
        case VT_UI2: snprintf(text, sizeof text, "%u", unsigned(v->uiVal)); break;
        // True is -1 as a number, as VARIANT_TRUE is.
        case VT_BOOL: snprintf(text, sizeof text, "%d", v->boolVal ? -1 : 0); break;
        case VT_I4: case VT_INT: case VT_ERROR: snprintf(text, sizeof text, "%d", v->lVal); break;
        case VT_UI4: case VT_UINT: snprintf(text, sizeof text, "%u", v->ulVal); break;
        case VT_I8: snprintf(text, sizeof text, "%lld", static_cast<long long>(v->llVal)); break;
        case VT_UI8: snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(v->ullVal)); break;
        // Currency is an integer count of ten-thousandths: 12345 becomes "12345E-4", which is
        // 1.2345.
        case VT_CY: snprintf(text, sizeof text, "%lldE-4", static_cast<long long>(v->cyVal.int64)); break;
        case VT_R4: case VT_R8: case VT_DATE: {
            double x = v->vt == VT_R4 ? double(v->fltVal) : v->dblVal;
            if (!std::isfinite(x)) return DISP_E_OVERFLOW;
            // 17 significant digits are enough for any double to read back as the same double. 0.1
            // is spelt 0.10000000000000001.
            snprintf(text, sizeof text, "%.17g", x);
            break;
        }
        case VT_DECIMAL: {
            const DECIMAL& d = v->decVal;
            if (d.scale > 28) return DISP_E_TYPEMISMATCH;
            // The coefficient has 96 bits, Hi32 above Lo64. 12345 with scale 2 is spelt
            // "12345E-2", or 123.45.
            unsigned __int128 m = (static_cast<unsigned __int128>(d.Hi32) << 64) | d.Lo64;
            char digits[48];
            u128_text(m, digits);
            snprintf(text, sizeof text, "%s%sE-%d", d.sign & DECIMAL_NEG ? "-" : "", digits, int(d.scale));
            break;
        }
        case VT_BSTR:
            if (!v->bstrVal || !text_of_bstr(v->bstrVal, text, sizeof text)) return DISP_E_TYPEMISMATCH;
            break;
        default: return DISP_E_TYPEMISMATCH;
    }
    return from_text(n, text) ? S_OK : DISP_E_TYPEMISMATCH;
}

// n rounded to exponent -places, halves to even, as plain digits with sign.
bool rounded_digits(const decNumber* n, int places, char* out) {
    decContext c = context();
    decNumber q, r;
    char e[16];
    snprintf(e, sizeof e, "1E%d", -places);
    decNumberFromString(&q, e, &c);
    // Rounds to a fixed number of places: 2.345 with places 2 becomes 2.34, a tie going to the
    // even digit, and leaves as "234". A result that needs more than 64 digits is flagged invalid
    // and refused.
    decNumberQuantize(&r, n, &q, &c);
    if (c.status & DEC_Invalid_operation) return false;
    // plain digits: with exponent -places the text is the coefficient, a
    // point and the places; the point is dropped
    char text[DECNUMDIGITS + 40];
    decNumberToString(&r, text);
    size_t k = 0;
    for (const char* p = text; *p; p++)
        if (*p != '.') out[k++] = *p;
    out[k] = 0;
    return strchr(out, 'E') == nullptr;
}

// Rounds first and checks the range after: for 0 to 255, 254.5 gives 254, but 255.5 rounds to 256
// and is refused. lo bounds negative values and hi the others. Signed callers read *s, unsigned
// ones *u.
bool whole_in(const decNumber* n, long long lo, unsigned long long hi, bool negative_ok, int64_t* s,
              uint64_t* u) {
    char digits[DECNUMDIGITS + 40];
    if (!rounded_digits(n, 0, digits)) return false;
    char* end = nullptr;
    errno = 0;
    if (digits[0] == '-') {
        // A small negative such as -0.4 rounds to "-0" and counts as 0 even for unsigned types; -1
        // is refused.
        if (!negative_ok) return strcmp(digits, "-0") == 0 ? (*s = 0, *u = 0, true) : false;
        long long v = strtoll(digits, &end, 10);
        if (errno || *end || v < lo) return false;
        *s = v, *u = uint64_t(v);
        return true;
    }
    unsigned long long v = strtoull(digits, &end, 10);
    // errno catches values beyond 64 bits, which strtoull would otherwise return as its maximum.
    if (errno || *end || v > hi) return false;
    *s = int64_t(v), *u = v;
    return true;
}

// Plain decimal text of coefficient digits with `scale` places, trailing
// zeros of the fraction dropped.
void plain_text(bool negative, const char* digits, int scale, char* out) {
    int len = int(strlen(digits));
    char* o = out;
    if (negative) *o++ = '-';
    // Too few digits to reach the point, so zeros fill the gap: "5" with scale 4 gives 0.0005. In
    // the other branch "12345" is split into 1 and 2345.
    if (len <= scale) {
        *o++ = '0';
        *o++ = '.';
        for (int i = len; i < scale; i++) *o++ = '0';
        memcpy(o, digits, size_t(len));
        o += len;
    } else {
        memcpy(o, digits, size_t(len - scale));
        o += len - scale;
        if (scale) {
            *o++ = '.';
            memcpy(o, digits + len - scale, size_t(scale));
            o += scale;
        }
    }
    *o = 0;
    // Only zeros after a point may go: "15000" with scale 4 ends as 1.5 and "10000" as 1, while
    // 100 with scale 0 keeps its zeros.
    if (scale && strchr(out, '.')) {
        while (o[-1] == '0') *--o = 0;
        if (o[-1] == '.') *--o = 0;
    }
    // A negative zero, say -0.00, has been cut down to "-0" by now.
    if (strcmp(out, "-0") == 0) strcpy(out, "0");
}

BSTR bstr_from_ascii(const char* s) {
    size_t n = strlen(s);
    BSTR b = SysAllocStringLen(nullptr, uint32_t(n));
    if (b)
        for (size_t i = 0; i < n; i++) b[i] = OLECHAR(s[i]);
    return b;
}

// Starts with the places the value has, at most 28, and gives up one at a time until the
// coefficient is below 2^96. Each try rounds n itself and not the last result, so no rounding is
// done twice. A value too large even with no places is an overflow.
HRESULT to_decimal(const decNumber* n, DECIMAL* out) {
    int scale = n->exponent < 0 ? -n->exponent : 0;
    if (scale > 28) scale = 28;
    const unsigned __int128 limit = static_cast<unsigned __int128>(1) << 96;
    for (;; scale--) {
        char digits[DECNUMDIGITS + 40];
        if (scale < 0 || !rounded_digits(n, scale, digits)) return DISP_E_OVERFLOW;
        const char* p = digits;
        bool negative = *p == '-';
        if (negative) p++;
        unsigned __int128 m = 0;
        // 2^96 has 29 digits, so longer text cannot fit; stopping there also keeps m from
        // overflowing 128 bits.
        bool fits = strlen(p) <= 29;
        for (; fits && *p; p++) m = m * 10 + unsigned(*p - '0');
        if (fits && m < limit) {
            // Lies over the vt of a VARIANT that holds this DECIMAL, so it must carry the type
            // tag.
            out->wReserved = VT_DECIMAL;
            out->scale = uint8_t(scale);
            out->sign = negative && m ? DECIMAL_NEG : 0;
            out->Hi32 = uint32_t(m >> 64);
            out->Lo64 = uint64_t(m);
            return S_OK;
        }
    }
}

}  // namespace

HRESULT VariantChangeType(VARIANT* to, const VARIANT* from, uint16_t flags, VARTYPE vt) {
    if (!to || !from) return E_INVALIDARG;
    if ((from->vt & ~VT_BYREF) == vt) return to == from ? S_OK : VariantCopyInd(to, from);
    if (vt == VT_BSTR) {
        // numbers as text: whole types as digits, floats in their shortest
        // form that reads back, currency and decimals in plain decimals
        VARIANT src;
        VariantInit(&src);
        if (FAILED(VariantCopyInd(&src, from))) return DISP_E_TYPEMISMATCH;
        char text[160];
        if (src.vt == VT_R4 || src.vt == VT_R8) {
            double x = src.vt == VT_R4 ? double(src.fltVal) : src.dblVal;
            if (!std::isfinite(x)) return DISP_E_OVERFLOW;
            // Takes the first precision that reads back as x: 0.1 stops at 15 digits as "0.1",
            // while 0.1 + 0.2 needs 17 and gives 0.30000000000000004.
            for (int p = src.vt == VT_R4 ? 6 : 15; p <= 17; p++) {
                snprintf(text, sizeof text, "%.*g", p, x);
                // A float is read back as a float, because the double nearest to "0.1" is not the
                // widened float 0.1.
                if ((src.vt == VT_R4 ? double(strtof(text, nullptr)) : strtod(text, nullptr)) == x) break;
            }
        } else if (src.vt == VT_CY) {
            char digits[32];
            int64_t c = src.cyVal.int64;
            // Negated as unsigned, because the lowest int64_t has no positive counterpart.
            uint64_t m = c < 0 ? 0 - uint64_t(c) : uint64_t(c);
            u128_text(m, digits);
            plain_text(c < 0, digits, 4, text);
        } else if (src.vt == VT_DECIMAL) {
            char digits[48];
            u128_text((static_cast<unsigned __int128>(src.decVal.Hi32) << 64) | src.decVal.Lo64, digits);
            if (src.decVal.scale > 28) return DISP_E_TYPEMISMATCH;
            plain_text(src.decVal.sign & DECIMAL_NEG, digits, src.decVal.scale, text);
        } else if (src.vt == VT_BOOL || src.vt == VT_DATE || src.vt == VT_NULL || (src.vt & VT_ARRAY) ||
                   src.vt == VT_UNKNOWN || src.vt == VT_DISPATCH || src.vt == VT_ERROR) {
            VariantClear(&src);
            return DISP_E_TYPEMISMATCH;
        } else {
            decNumber n;
            HRESULT h = value_of(&src, &n);
            if (FAILED(h)) return h;
            int64_t s;
            uint64_t u;
            if (!whole_in(&n, INT64_MIN, UINT64_MAX, true, &s, &u)) return DISP_E_OVERFLOW;
            // Values above INT64_MAX are right only in u; signed ones need s.
            if (src.vt == VT_UI8) snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(u));
            else snprintf(text, sizeof text, "%lld", static_cast<long long>(s));
        }
        // Allocated before to is cleared, so running out of memory leaves to intact.
        BSTR b = bstr_from_ascii(text);
        if (!b) return E_OUTOFMEMORY;
        VariantClear(to);
        to->vt = VT_BSTR;
        to->bstrVal = b;
        return S_OK;
    }
    // text becomes a number only as the number it spells; a Boolean or
    // date spelt in words is not read
    VARTYPE source = VARTYPE(from->vt & ~VT_BYREF);
    if (source == VT_BSTR && (vt == VT_BOOL || vt == VT_DATE)) return DISP_E_TYPEMISMATCH;
    decNumber n;
    HRESULT h = value_of(from, &n);
    if (FAILED(h)) return h;
    VARIANT out;
    VariantInit(&out);
    out.vt = vt;
    int64_t s = 0;
    uint64_t u = 0;
    switch (vt) {
        case VT_I1: if (!whole_in(&n, INT8_MIN, INT8_MAX, true, &s, &u)) return DISP_E_OVERFLOW; out.cVal = int8_t(s); break;
        case VT_UI1: if (!whole_in(&n, 0, UINT8_MAX, false, &s, &u)) return DISP_E_OVERFLOW; out.bVal = uint8_t(u); break;
        case VT_I2: if (!whole_in(&n, INT16_MIN, INT16_MAX, true, &s, &u)) return DISP_E_OVERFLOW; out.iVal = int16_t(s); break;
        case VT_UI2: if (!whole_in(&n, 0, UINT16_MAX, false, &s, &u)) return DISP_E_OVERFLOW; out.uiVal = uint16_t(u); break;
        case VT_I4: case VT_INT:
            if (!whole_in(&n, INT32_MIN, INT32_MAX, true, &s, &u)) return DISP_E_OVERFLOW;
            out.lVal = int32_t(s);
            break;
        case VT_UI4: case VT_UINT:
            if (!whole_in(&n, 0, UINT32_MAX, false, &s, &u)) return DISP_E_OVERFLOW;
            out.ulVal = uint32_t(u);
            break;
        case VT_I8: if (!whole_in(&n, INT64_MIN, INT64_MAX, true, &s, &u)) return DISP_E_OVERFLOW; out.llVal = s; break;
        case VT_UI8: if (!whole_in(&n, 0, UINT64_MAX, false, &s, &u)) return DISP_E_OVERFLOW; out.ullVal = u; break;
        // Tests the value without rounding, so 0.3 is true although it would round to 0.
        case VT_BOOL: out.boolVal = decNumberIsZero(&n) ? VARIANT_FALSE : VARIANT_TRUE; break;
        case VT_R4: case VT_R8: case VT_DATE: {
            char text[DECNUMDIGITS + 40];
            decNumberToString(&n, text);
            double x = strtod(text, nullptr);
            // Checked before the cast below, since converting a double outside the range of float
            // is undefined.
            if (!std::isfinite(x) || (vt == VT_R4 && std::fabs(x) > double(FLT_MAX))) return DISP_E_OVERFLOW;
            if (vt == VT_R4) out.fltVal = float(x);
            else out.dblVal = x;
            break;
        }
        case VT_CY: {
            decContext c = context();
            decNumber scaled, four;
            decNumberFromString(&four, "4", &c);
            // Moves the decimal point four places without loss, so rounding happens once, in
            // whole_in: 1.23456 becomes 12345.6 and then 12346, which is 1.2346.
            decNumberScaleB(&scaled, &n, &four, &c);
            if (!whole_in(&scaled, INT64_MIN, INT64_MAX, true, &s, &u)) return DISP_E_OVERFLOW;
            out.cyVal.int64 = s;
            break;
        }
        case VT_DECIMAL:
            h = to_decimal(&n, &out.decVal);
            if (FAILED(h)) return h;
            break;
        default: return DISP_E_TYPEMISMATCH;
    }
    (void)flags;
    // from is no longer needed here, so to may be the same VARIANT. out owns nothing, so its bytes
    // can be copied as they are.
    VariantClear(to);
    memcpy(to, &out, sizeof out);
    return S_OK;
}
