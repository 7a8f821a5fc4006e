// An array going out to COM as a SAFEARRAY of a requested or chosen element
// type: bounds from 0 in axis order, the array's elements placed so that the
// first dimension runs fastest, each element checked by its type's writer.
// The writing runs under a trap of its own: a failing element destroys the
// SAFEARRAY and its error number goes back to the caller.
#include <cmath>
#include <cstring>

#include "../gui/gui_defer.h"
#include "utf8form.h"
#include "accessor.h"
#include "error.h"
#include "names.h"
#include "root.h"
#include "structural.h"
#include "variant_convert.h"
#include "vt_names.h"

namespace {

constexpr unsigned MAX_RANK = 15;
constexpr const char* SOURCE = "safearray";
// A writer that fails leaves its loop here and does not come back. The writers run under
// gui_protected_call, so control lands in safearray_from_array, which gives up the half-filled
// SAFEARRAY.
[[noreturn]] void fail(uint32_t e, int line) { signal_error(e, 0, 0, SOURCE, line); }

// What one conversion's writers share. The source is reached through its temps node at each use
// rather than through a kept pointer. vt stays the type that was asked for, even a pseudo type,
// and a source that is not an array has rank 0 and n 1.
struct writing {
    temps_node* array;
    SAFEARRAY* out;
    uint8_t* storage;
    uint32_t vt;
    uint64_t n;
    unsigned rank;
    uint64_t shape[MAX_RANK];
};

// Storage offset of each element in ravel order (the first dimension fastest
// in storage, the last axis fastest in the array).
struct placement {
    // Offsets count elements, not bytes; callers multiply by cbElements. The struct keeps a
    // reference to w, so w must outlive it.
    uint64_t stride[MAX_RANK], index[MAX_RANK] = {};
    uint64_t at = 0;
    const writing& w;
    explicit placement(const writing& w_) : w(w_) {
        uint64_t s = 1;
        // For shape 2 3 the strides become 1 and 2: a step along the first axis moves one element
        // in storage, a step along the last moves two.
        for (unsigned d = 0; d < w.rank; d++) stride[d] = s, s *= w.shape[d];
    }
    // Returns the current offset, then steps the odometer from the last axis. For shape 2 3 the
    // calls give 0, 2, 4, 1, 3, 5. With rank 0 the loop does not run and the offset stays 0, which
    // suits a single element.
    uint64_t next() {
        uint64_t here = at;
        for (unsigned d = w.rank; d-- > 0;) {
            at += stride[d];
            if (++index[d] < w.shape[d]) break;
            // An axis that has run out goes back to its start before the next axis to the left is
            // stepped. In the 2 3 case the third call reaches 6, takes off 2*3 and then adds 1.
            at -= stride[d] * w.shape[d];
            index[d] = 0;
        }
        return here;
    }
};

unsigned type_of(const writing& w) { return pocket_type(as_pocket(w.array->pocket)); }
bool is_nested(const writing& w) { return pocket_kind_of(as_pocket(w.array->pocket)) == KIND_NESTED_ARRAY; }

// Every element read as target, each handed to put with its storage offset.
template <class F>
void each_element(const writing& w, unsigned target, F put) {
    // The accessor delivers one converted value per call in ravel order, so each call must be
    // paired with exactly one next(); a skipped or extra step would shift the elements after it.
    accessor a;
    acc_init_target(&a, &w.array->pocket, target);
    placement p(w);
    for (uint64_t i = 0; i < w.n; i++) {
        a.routine(&a);
        put(a.value, w.storage + p.next() * w.out->cbElements);
    }
}

bool integral_type(unsigned t) { return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32; }

void wr_bytes(const writing& w) {
    unsigned t = type_of(w);
    // The upper limit depends on the source type: 127 for ET_INT8, 255 for ET_INT16. The -1 marks
    // types that are refused outright, Booleans and 32-bit integers among them, whatever their
    // values.
    int64_t hi = t == ET_INT8 ? 127 : t == ET_INT16 ? 255 : -1;
    bool chars = t == ET_CHAR8 || t == ET_WCHAR8;
    if (!chars && hi < 0) fail(ERR_DOMAIN, __LINE__);
    each_element(w, chars ? unsigned(ET_WCHAR32) : unsigned(ET_INT32), [&](const acc_value& v, uint8_t* at) {
        int64_t x = chars ? int64_t(v.u32) : int64_t(v.i32);
        if (!chars && (x < 0 || x > hi)) fail(ERR_DOMAIN, __LINE__);
        *at = uint8_t(x);
    });
}

// Reads through a double so that whole-valued floats pass as integers do: 3.0 is stored as 3,
// while 2.5 raises ERR_DOMAIN.
void wr_whole(const writing& w, int64_t lo, int64_t hi, unsigned bytes) {
    unsigned t = type_of(w);
    if (!integral_type(t) && t != ET_FLOAT64) fail(ERR_DOMAIN, __LINE__);
    each_element(w, ET_FLOAT64, [&](const acc_value& v, uint8_t* at) {
        double x = v.f64;
        // NaN fails the first test because it is unequal to itself; an infinity equals its floor
        // and is caught by the range tests. Both must be out before the cast below, which is
        // undefined for them.
        if (x != std::floor(x) || x < double(lo) || x > double(hi)) fail(ERR_DOMAIN, __LINE__);
        int64_t k = int64_t(x);
        // Copies the low bytes of k, which on a little-endian machine are the 2- or 4-byte
        // integer.
        memcpy(at, &k, bytes);
    });
}
void wr_i2(const writing& w) { wr_whole(w, -32768, 32767, 2); }
void wr_i4(const writing& w) { wr_whole(w, INT32_MIN, INT32_MAX, 4); }
void wr_r4(const writing& w) {
    unsigned t = type_of(w);
    if (!integral_type(t) && t != ET_FLOAT64) fail(ERR_DOMAIN, __LINE__);
    each_element(w, ET_FLOAT64, [&](const acc_value& v, uint8_t* at) {
        float f = float(v.f64);
        // 0.5 survives the round trip through float, 0.1 does not and raises ERR_DOMAIN. NaN is
        // refused too, as it compares unequal to itself.
        if (double(f) != v.f64) fail(ERR_DOMAIN, __LINE__);   // only values a 4-byte float holds exactly
        memcpy(at, &f, 4);
    });
}
void wr_r8(const writing& w) {
    unsigned t = type_of(w);
    if (!integral_type(t) && t != ET_FLOAT64) fail(ERR_DOMAIN, __LINE__);
    each_element(w, ET_FLOAT64, [&](const acc_value& v, uint8_t* at) { memcpy(at, &v.f64, 8); });
}
// Takes numbers as well as Booleans, but no value other than 0 or 1. The stored true is
// VARIANT_TRUE, which is -1 and not 1.
void wr_bool(const writing& w) {
    unsigned t = type_of(w);
    if (!integral_type(t) && t != ET_FLOAT64) fail(ERR_DOMAIN, __LINE__);
    each_element(w, ET_FLOAT64, [&](const acc_value& v, uint8_t* at) {
        if (v.f64 != 0 && v.f64 != 1) fail(ERR_DOMAIN, __LINE__);
        int16_t b = v.f64 != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        memcpy(at, &b, 2);
    });
}
// Shared by currency and decimal. Elements are read as decimals, so a decimal source does not pass
// through binary floating point. Complex numbers carry the numeric class bit and have to be
// excluded by name.
void wr_decimal_text(const writing& w, VARTYPE vt) {
    unsigned t = type_of(w);
    if (!(element_type_table[t].class_bits & ETC_NUMERIC) || t == ET_CMPX) fail(ERR_DOMAIN, __LINE__);
    each_element(w, ET_DECF_DPD, [&](const acc_value& v, uint8_t* at) {
        if (vt == VT_CY) {
            CY c;
            if (!decimal_to_currency(v.dec, &c)) fail(ERR_DOMAIN, __LINE__);
            memcpy(at, &c, 8);
        } else {
            DECIMAL d;
            if (!decimal_to_ole_decimal(v.dec, &d)) fail(ERR_DOMAIN, __LINE__);
            memcpy(at, &d, sizeof d);
        }
    });
}
void wr_i8(const writing& w) {
    unsigned t = type_of(w);
    if (!(element_type_table[t].class_bits & ETC_NUMERIC) || t == ET_CMPX) fail(ERR_DOMAIN, __LINE__);
    each_element(w, ET_DECF_DPD, [&](const acc_value& v, uint8_t* at) {
        int64_t k = 0;
        // The value is rounded to a whole number before the conversion, so a fraction is accepted
        // here, unlike in wr_whole. NaN and results that do not fit 64 bits raise ERR_DOMAIN.
        if (dq_is_nan(v.dec) || !dq_integral_to_int64(dq_round_integral(v.dec), &k)) fail(ERR_DOMAIN, __LINE__);
        memcpy(at, &k, 8);
    });
}

// Items of a nested array, each through the VARIANT conversion as vt; the
// 8-byte value, or the whole VARIANT for VT_VARIANT, goes into storage.
void through_variants(const writing& w, VARTYPE vt) {
    if (!is_nested(w)) fail(ERR_DOMAIN, __LINE__);
    placement p(w);
    temps_node item;
    for (uint64_t i = 0; i < w.n; i++) {
        // The node is pushed empty and then filled, so the item is held by the temps chain while
        // variant_from_array works on it. A word that is not a pocket carries no reference to
        // take.
        temps_push(&item, nullptr);
        item.pocket = static_cast<word*>(pocket_data(as_pocket(w.array->pocket)))[i];
        if (is_pocket_word(item.pocket)) add_ref(as_pocket(item.pocket));
        VARIANT v;
        // vt goes in as the request to variant_from_array; VT_VARIANT leaves the choice of type to
        // the item.
        v.vt = vt;
        variant_from_array(&item.pocket, &v, nullptr, 0);
        temps_pop(&item);
        release_slot(&item.pocket);
        uint8_t* at = w.storage + p.next() * w.out->cbElements;
        // The bits are moved without clearing v, so a string or interface pointer in it now
        // belongs to the SAFEARRAY. Calling VariantClear on v here would free what the storage
        // points to.
        if (vt == VT_VARIANT) memcpy(at, &v, sizeof v);
        else memcpy(at, &v.llVal, 8);
    }
}
void wr_cy(const writing& w) {
    // A nested array is converted item by item; a simple one takes the decimal route, which also
    // checks that it is numeric.
    if (is_nested(w)) through_variants(w, VT_CY);
    else wr_decimal_text(w, VT_CY);
}
void wr_decimal(const writing& w) { wr_decimal_text(w, VT_DECIMAL); }
void wr_date(const writing& w) { through_variants(w, VT_DATE); }
void wr_dispatch(const writing& w) { through_variants(w, VT_DISPATCH); }
void wr_unknown(const writing& w) { through_variants(w, VT_UNKNOWN); }
void wr_bstr(const writing& w) {
    if (!is_nested(w)) fail(ERR_DOMAIN, __LINE__);
    placement p(w);
    for (uint64_t i = 0; i < w.n; i++) {
        word item = static_cast<word*>(pocket_data(as_pocket(w.array->pocket)))[i];
        if (!is_pocket_word(item)) fail(ERR_DOMAIN, __LINE__);
        // The new string passes to the SAFEARRAY, so it is not freed here.
        BSTR b = ocx_prop_from_array(as_pocket(item));
        memcpy(w.storage + p.next() * w.out->cbElements, &b, sizeof b);
    }
}
void wr_variant(const writing& w) {
    unsigned t = type_of(w);
    if (is_nested(w)) {
        // each item with its type chosen from it
        through_variants(w, VT_VARIANT);
        return;
    }
    VARTYPE vt;
    switch (t) {
        case ET_BOOLEAN: vt = VT_BOOL; break;
        case ET_INT8: case ET_INT16: vt = VT_I2; break;
        case ET_INT32: vt = VT_I4; break;
        case ET_FLOAT64: vt = VT_R8; break;
        case ET_DECF_DPD: vt = VT_DECIMAL; break;
        case ET_INT64: vt = VT_I8; break;
        case ET_CHAR8: case ET_WCHAR8: case ET_WCHAR16: case ET_WCHAR32: vt = VT_BSTR; break;
        // fail does not return, so vt is set whenever the code below is reached.
        default: fail(ERR_DOMAIN, __LINE__);
    }
    // one VARIANT per element: characters each as a string of one
    unsigned target = vt == VT_BSTR ? unsigned(ET_WCHAR32) : vt == VT_R8 ? unsigned(ET_FLOAT64)
                      : vt == VT_DECIMAL ? unsigned(ET_DECF_DPD) : vt == VT_I8 ? TARGET_INTEGER : unsigned(ET_INT32);
    // The target picked above decides which member of x is valid, so the cases below must read the
    // member that matches it: i32 for the Boolean and the small integers, i64 for VT_I8.
    each_element(w, target, [&](const acc_value& x, uint8_t* at) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        switch (vt) {
            case VT_BOOL: v.boolVal = x.i32 ? VARIANT_TRUE : VARIANT_FALSE; break;
            case VT_I2: v.iVal = int16_t(x.i32); break;
            case VT_I4: v.lVal = x.i32; break;
            case VT_R8: v.dblVal = x.f64; break;
            case VT_I8: v.llVal = x.i64; break;
            case VT_DECIMAL:
                if (!decimal_to_ole_decimal(x.dec, &v.decVal)) fail(ERR_DOMAIN, __LINE__);
                // decVal overlays the whole VARIANT including vt, so the type has to be set again
                // after the decimal is written.
                v.vt = VT_DECIMAL;
                break;
            default: {
                uint32_t c = x.u32;
                OLECHAR units[2] = {};
                // A character beyond U+FFFF needs two units: U+1F600 gives D83D DE00 and k is 2,
                // so the string is still one character.
                uint32_t k = utf16_encode_char(c, units);
                v.bstrVal = SysAllocStringLen(units, k);
                if (!v.bstrVal) fail(ERR_LIMIT, __LINE__);
            }
        }
        memcpy(at, &v, sizeof v);
    });
}

// The table is keyed by the requested type, pseudo types included, and is searched linearly by
// write_all.
struct writer_row {
    uint32_t vt;
    void (*write)(const writing&);
};
const writer_row writers[] = {
    {VT_UI1, wr_bytes},   {VT_I1, wr_bytes},     {VT_BYTE, wr_bytes},     {VT_I2, wr_i2},
    {VT_UI2, wr_i2},      {VT_I4, wr_i4},        {VT_UI4, wr_i4},         {VT_INT, wr_i4},
    {VT_UINT, wr_i4},     {VT_ERROR, wr_i4},     {VT_R4, wr_r4},          {VT_R8, wr_r8},
    {VT_BOOL, wr_bool},   {VT_CY, wr_cy},        {VT_DATE, wr_date},      {VT_BSTR, wr_bstr},
    {VT_ISTR, wr_bstr},   {VT_DISPATCH, wr_dispatch}, {VT_UNKNOWN, wr_unknown}, {VT_VARIANT, wr_variant},
    {VT_DECIMAL, wr_decimal}, {VT_I8, wr_i8},
};

void write_all(void* context) {
    auto* w = static_cast<writing*>(context);
    for (const writer_row& row : writers)
        if (row.vt == w->vt) {
            row.write(*w);
            return;
        }
    fail(ERR_DOMAIN, __LINE__);
}

// True for an array with no elements, so safearray_auto_vartype gives an empty nested array
// VT_BSTR. An item that is not a pocket makes the answer false.
bool all_simple_chars(pocket* p) {
    uint64_t n = pocket_element_count(p);
    for (uint64_t i = 0; i < n; i++) {
        word item = static_cast<word*>(pocket_data(p))[i];
        if (!is_pocket_word(item)) return false;
        pocket* q = as_pocket(item);
        if (!pocket_is_array(q) || pocket_kind_of(q) != KIND_SIMPLE_ARRAY ||
            !(element_type_table[pocket_type(q)].class_bits & ETC_CHAR))
            return false;
    }
    return true;
}

}  // namespace

// Returns 0 when no element type suits. Items of a nested array may be arrays or namespaces;
// nested items are checked recursively, so one unsuitable item deep inside refuses the whole
// array.
uint32_t safearray_auto_vartype(pocket* p) {
    if (!pocket_is_array(p)) return 0;
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        if (all_simple_chars(p)) return VT_BSTR;
        uint64_t n = pocket_element_count(p);
        for (uint64_t i = 0; i < n; i++) {
            word item = static_cast<word*>(pocket_data(p))[i];
            if (!is_pocket_word(item)) return 0;
            pocket* q = as_pocket(item);
            if (!pocket_is_array(q)) {
                if (!is_namespace_pocket(q)) return 0;
            } else if (pocket_kind_of(q) == KIND_NESTED_ARRAY && !safearray_auto_vartype(q)) {
                return 0;
            }
        }
        return VT_VARIANT;
    }
    // Must come before the switch, which reads the type afresh: character data that is still wider
    // than 8 bits after this gets no automatic type.
    if (element_type_table[pocket_type(p)].class_bits & ETC_CHAR) squeeze_array(p);
    switch (pocket_type(p)) {
        case ET_CHAR8: case ET_WCHAR8: return VT_UI1;
        case ET_BOOLEAN: case ET_INT8: case ET_INT16: return VT_I2;
        case ET_INT32: return VT_I4;
        case ET_FLOAT64: return VT_R8;
        // Decimals go out as VARIANTs, which wr_variant then marks VT_DECIMAL one by one.
        case ET_DECF_DPD: return VT_VARIANT;
        default: return 0;
    }
}

SAFEARRAY* safearray_from_array(word* slot, uint32_t* vt, uint32_t* error) {
    *error = ERR_LIMIT;
    pocket* p = as_pocket(*slot);
    // 0xFFFF asks for a type to be chosen, and the choice is written back through vt for the
    // caller.
    if (*vt == 0xFFFF) {
        *vt = safearray_auto_vartype(p);
        if (!*vt) return nullptr;
    }
    temps_node held;
    temps_push(&held, add_ref(p));
    writing w{};
    w.array = &held;
    w.vt = *vt & 0xFFFF;
    w.rank = pocket_is_array(p) ? pocket_rank(p) : 0;
    SAFEARRAYBOUND bounds[MAX_RANK];
    // A source without axes goes out as one dimension of one element, because a SAFEARRAY needs at
    // least one dimension.
    uint32_t dims = w.rank ? w.rank : 1;
    for (unsigned d = 0; d < w.rank; d++) {
        w.shape[d] = pocket_shape(p)[d];
        // A SAFEARRAY bound counts its elements in 32 bits, so a longer axis is refused rather
        // than cut. The held reference is given back on this path as on the others.
        if (w.shape[d] > 0xFFFFFFFFu) {
            temps_pop(&held);
            release_slot(&held.pocket);
            return nullptr;
        }
        bounds[d] = SAFEARRAYBOUND{uint32_t(w.shape[d]), 0};
    }
    if (!w.rank) bounds[0] = SAFEARRAYBOUND{1, 0};
    w.n = pocket_is_array(p) ? pocket_element_count(p) : 1;
    // Creation gets the real type behind a pseudo type, while w.vt keeps the pseudo type so that
    // write_all finds its own row.
    SAFEARRAY* a = SafeArrayCreate(VARTYPE(vt_real_of_pseudo(w.vt)), dims, bounds);
    if (!a) {
        temps_pop(&held);
        release_slot(&held.pocket);
        return nullptr;
    }
    w.out = a;
    w.storage = static_cast<uint8_t*>(a->pvData);
    uint32_t failed = 0;
    SafeArrayLock(a);
    // After a trapped error control continues here as well, so the unlock and the release of the
    // source below serve both outcomes.
    int ok = gui_protected_call(write_all, &w, &failed);
    SafeArrayUnlock(a);
    temps_pop(&held);
    release_slot(&held.pocket);
    if (!ok) {
        // Comes after the unlock, since SafeArrayDestroy refuses a locked array. It also frees the
        // strings and releases the interfaces stored before the failure.
        SafeArrayDestroy(a);
        *error = failed ? failed : ERR_DOMAIN;
        return nullptr;
    }
    *error = 0;
    // The SAFEARRAY now belongs to the caller.
    return a;
}
