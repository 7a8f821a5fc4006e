// A VARIANT arriving from COM becomes an array, by a table with one row per
// type code; arrays go to the SAFEARRAY conversion. Unsigned types read back
// unsigned.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "error.h"
#include "ibeam.h"
#include "root.h"
#include "structural.h"
#include "text.h"
#include "variant_convert.h"
#include "vt_names.h"
#include "ocx_font_picture.h"

void (*dispatch_request_interface)(word*, IDispatch*) = nullptr;

namespace {

struct conversion {
    word* slot;
    const VARIANT* v;
    bool byref;
    const void* param;
    int32_t wrap_flags, passed, thread_flag;
};

[[noreturn]] void domain(int line) { signal_error(ERR_DOMAIN, 0, 0, "variant_to_array", line); }

// The value field, or what it points to under the by-reference flag.
template <typename T>
T value(const conversion& c) {
    T x;
    if (c.byref) {
        if (!c.v->byref) domain(__LINE__);
        memcpy(&x, c.v->byref, sizeof x);
    } else {
        memcpy(&x, &c.v->llVal, sizeof x);
    }
    return x;
}

void put(const conversion& c, pocket* p) { *c.slot = as_word(p); }

pocket* shared(int entry) { return add_ref(shared_constant(entry)); }
constexpr int SC_NULL_OBJECT = 8;

pocket* int_vector(const int32_t* items, uint64_t n) {
    pocket* p = pocket_alloc(ET_INT32, 1, n);
    memcpy(pocket_data(p), items, n * sizeof(int32_t));
    return p;
}

pocket* text_of_utf16(const char16_t* s, uint64_t n) {
    if (!s || !n) return add_ref(shared_empty_char());
    return utf16_to_char32_array(s, nullptr, 0, n, 0);
}

void substitute(const conversion& c, int k) {
    pocket* s = variant_substitute(k);
    if (!s) {
        com_report_variant_type("Cannot convert argument of type: ", c.v->vt);
        domain(__LINE__);
    }
    put(c, add_ref(s));
}

void wrap_dispatch(const conversion& c, IDispatch* d) {
    if (c.thread_flag && dispatch_request_interface && d) {
        dispatch_request_interface(c.slot, d);
        return;
    }
    interface_to_array(c.slot, d, c.param, c.wrap_flags);
}

void cv_empty(const conversion& c) {
    pocket* s = variant_substitute(1);
    put(c, s ? add_ref(s) : shared(SC_NULL_OBJECT));
}
void cv_null(const conversion& c) { put(c, shared(SC_NULL_OBJECT)); }
void cv_i2(const conversion& c) { put(c, scalar_int_array(value<int16_t>(c))); }
void cv_i4(const conversion& c) { put(c, scalar_int_array(value<int32_t>(c))); }
void cv_r4(const conversion& c) {
    double x = double(value<float>(c));
    if (!std::isfinite(x)) domain(__LINE__);
    put(c, float_scalar(x));
}
void cv_r8(const conversion& c) {
    double x = value<double>(c);
    if (!std::isfinite(x)) domain(__LINE__);
    put(c, float_scalar(x));
}
void cv_cy(const conversion& c) {
    decQuad q = dq_divide(dq_from_int64(value<int64_t>(c)), dq_from_int32(10000));
    put(c, decf_scalar(&q));
}
void cv_date(const conversion& c) { ole_date_to_ts(c.slot, value<double>(c)); }
void cv_bstr(const conversion& c) {
    BSTR b = value<BSTR>(c);
    put(c, text_of_utf16(b, SysStringLen(b)));
}
void cv_dispatch(const conversion& c) {
    // the object takes a reference of its own: the VARIANT keeps the one it holds
    IDispatch* d = value<IDispatch*>(c);
    if (d) d->AddRef();
    wrap_dispatch(c, d);
}
void cv_bool(const conversion& c) { put(c, add_ref(value<int16_t>(c) ? shared_one() : shared_zero())); }
void cv_variant(const conversion& c) {
    const VARIANT* inner = c.v->pvarVal;
    if (!inner) domain(__LINE__);
    variant_to_array(c.slot, inner, c.param, c.wrap_flags, c.passed, c.thread_flag);
}
void cv_unknown(const conversion& c) {
    IUnknown* u = value<IUnknown*>(c);
    IDispatch* d = nullptr;
    if (!u || FAILED(u->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))) || !d) {
        put(c, add_ref(shared_zero()));
        return;
    }
    wrap_dispatch(c, d);
}
void cv_decimal(const conversion& c) {
    DECIMAL d;
    if (c.byref) {
        if (!c.v->byref) domain(__LINE__);
        memcpy(&d, c.v->byref, sizeof d);
    } else {
        d = c.v->decVal;
    }
    decQuad q = decimal_from_win32(d);
    put(c, decf_scalar(&q));
}
void cv_i1(const conversion& c) { put(c, scalar_int_array(value<int8_t>(c))); }
void cv_ui1(const conversion& c) { put(c, scalar_int_array(value<uint8_t>(c))); }
void cv_ui2(const conversion& c) { put(c, scalar_int_array(value<uint16_t>(c))); }
void cv_ui4(const conversion& c) { put(c, int_scalar_from_u64(value<uint32_t>(c))); }
void cv_i8(const conversion& c) {
    decQuad q = dq_from_int64(value<int64_t>(c));
    put(c, decf_scalar(&q));
}
void cv_userdefined(const conversion& c) {
    bool by = (c.v->vt & VT_BYREF) != 0;
    int32_t x;
    if (by) {
        if (!c.v->byref) domain(__LINE__);
        memcpy(&x, c.v->byref, sizeof x);
    } else {
        x = c.v->lVal;
    }
    put(c, scalar_int_array(x));
}
void cv_lpstr(const conversion& c) {
    const char* s = static_cast<const char*>(value<void*>(c));
    put(c, s && *s ? narrow_string_array(s) : add_ref(shared_empty_char()));
}
void cv_lpwstr(const conversion& c) {
    const char16_t* s = reinterpret_cast<const char16_t*>(value<void*>(c));
    uint64_t n = 0;
    if (s)
        while (s[n]) n++;
    put(c, text_of_utf16(s, n));
}
void cv_color(const conversion& c) {
    uint32_t x = value<uint32_t>(c);
    int32_t rgb[3] = {int32_t(x & 0xFF), int32_t(x >> 8 & 0xFF), int32_t(x >> 16 & 0xFF)};
    put(c, int_vector(rgb, 3));
}
void cv_picture(const conversion&) { domain(__LINE__); }
void cv_font(const conversion& c) { put(c, ocx_font_to_value(value<IUnknown*>(c))); }
void cv_istr(const conversion& c) {
    BSTR b = value<BSTR>(c);
    uint32_t n = SysStringLen(b);
    pocket* p = pocket_alloc(ET_INT32, 1, n);
    for (uint32_t i = 0; i < n; i++) static_cast<int32_t*>(pocket_data(p))[i] = b[i];
    put(c, p);
}
void cv_unsupported(const conversion& c) { substitute(c, 2); }

}  // namespace

struct variant_converter_row {
    uint32_t code;
    void (*convert)(const conversion&);
};

// Searched from the first row; every code has one row.
extern const variant_converter_row variant_converter_table[] = {
    {VT_EMPTY, cv_empty},           {VT_NULL, cv_null},         {VT_I2, cv_i2},
    {VT_I4, cv_i4},                 {VT_INT, cv_i4},            {VT_R4, cv_r4},
    {VT_R8, cv_r8},                 {VT_CY, cv_cy},             {VT_DATE, cv_date},
    {VT_BSTR, cv_bstr},             {VT_DISPATCH, cv_dispatch}, {VT_COCLASS, cv_dispatch},
    {VT_BOOL, cv_bool},             {VT_VARIANT, cv_variant},   {VT_UNKNOWN, cv_unknown},
    {VT_DECIMAL, cv_decimal},       {VT_I1, cv_i1},             {VT_UI1, cv_ui1},
    {VT_UI2, cv_ui2},               {VT_UI4, cv_ui4},           {VT_UINT, cv_ui4},
    {VT_I8, cv_i8},                 {VT_USERDEFINED, cv_userdefined}, {VT_LPSTR, cv_lpstr},
    {VT_LPWSTR, cv_lpwstr},         {VT_COLOR, cv_color},       {VT_HANDLE, cv_i4},
    {VT_COORD, cv_i4},              {VT_PICTURE, cv_picture},   {VT_FONT, cv_font},
    {VT_ISTR, cv_istr},             {VT_ERROR, cv_unsupported}, {VT_UI8, cv_unsupported},
    {VT_VOID, cv_unsupported},      {VT_HRESULT, cv_unsupported}, {VT_PTR, cv_unsupported},
    {VT_SAFEARRAY, cv_unsupported}, {VT_CARRAY, cv_unsupported}, {VT_FILETIME, cv_unsupported},
    {VT_BLOB, cv_unsupported},      {VT_STREAM, cv_unsupported}, {VT_STORAGE, cv_unsupported},
    {VT_STREAMED_OBJECT, cv_unsupported}, {VT_STORED_OBJECT, cv_unsupported},
    {VT_BLOB_OBJECT, cv_unsupported}, {VT_CF, cv_unsupported},  {VT_CLSID, cv_unsupported},
    {VT_UNSUPPORTED, cv_unsupported}, {VT_STRUCTURE, cv_unsupported},
};
extern const int variant_converter_rows = int(sizeof variant_converter_table / sizeof variant_converter_table[0]);

void variant_to_array(word* slot, const VARIANT* v, const void* param, int32_t wrap_flags, int32_t passed,
                      int32_t thread_flag) {
    uint32_t vt = v->vt;
    bool byref = (vt & VT_BYREF) != 0;
    uint32_t code = vt & ~uint32_t(VT_BYREF);
    if (code & VT_ARRAY) {
        SAFEARRAY* a = byref ? (v->byref ? *static_cast<SAFEARRAY**>(v->byref) : nullptr) : v->parray;
        safearray_to_array(slot, a, code & ~uint32_t(VT_ARRAY), thread_flag);
        return;
    }
    // the commonest answer, without the table walk
    if ((code == VT_I4 || code == VT_INT) && !byref && code == vt) {
        *slot = as_word(scalar_int_array(v->lVal));
        return;
    }
    // an argument passed by reference, as every client's call passes them
    if (code == VT_VARIANT) {
        conversion c{slot, v, byref, param, wrap_flags, passed, thread_flag};
        cv_variant(c);
        return;
    }
    for (const variant_converter_row& row : variant_converter_table)
        if (row.code == code) {
            conversion c{slot, v, byref, param, wrap_flags, passed, thread_flag};
            row.convert(c);
            return;
        }
    com_report_variant_type("Cannot convert argument of type: ", vt);
    domain(__LINE__);
}

void interface_to_array(word* slot, IDispatch* d, const void*, int32_t wrap_flags) {
    if (!d) {
        *slot = as_word(add_ref(shared_zero()));
        return;
    }
    if (!ole_object_wrap(slot, d, wrap_flags)) {
        d->Release();
        signal_error(ERR_DOMAIN, 0, 0, "variant_to_array", __LINE__);
    }
}

void ole_date_to_ts(word* slot, double date) {
    int32_t fields[7];
    if (!ole_date_fields(date, fields)) signal_error(ERR_DOMAIN, 0, 0, "variant_to_array", __LINE__);
    pocket* p = pocket_alloc(ET_INT32, 1, 7);
    memcpy(pocket_data(p), fields, sizeof fields);
    *slot = as_word(p);
}

decQuad decimal_from_win32(const DECIMAL& d) {
    // the 96-bit count and its scale, exact in 34 digits
    unsigned __int128 m = (static_cast<unsigned __int128>(d.Hi32) << 64) | d.Lo64;
    char digits[48], text[64];
    int k = 0;
    do digits[k++] = char('0' + int(m % 10)), m /= 10;
    while (m);
    int t = 0;
    if (d.sign & DECIMAL_NEG) text[t++] = '-';
    while (k) text[t++] = digits[--k];
    snprintf(text + t, sizeof text - size_t(t), "E-%d", int(d.scale));
    return dq_from_string(text);
}
