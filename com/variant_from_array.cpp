// An array going out through COM becomes a VARIANT of the type the callee
// expects: one converter per type, each checking shape and values and
// signalling the error that describes a mismatch. VT_VARIANT chooses the
// type from the array.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "accessor.h"
#include "arrutil.h"
#include "error.h"
#include "names.h"
#include "root.h"
#include "structural.h"
#include "variant_convert.h"
#include "vt_names.h"
#include "ocx_font_picture.h"
#include "../gui/gui_model.h"
#include "../platform/com/ole_picture.h"
#include "../platform/resources/resources.h"

namespace {

constexpr const char* SOURCE = "variant";
// Signals e with the line of the check that failed and does not return, so the code after a check
// can rely on it.
[[noreturn]] void fail(uint32_t e, int line) { signal_error(e, 0, 0, SOURCE, line); }

// Each conversion fills this thread's scratch value; a by-reference result
// points into it until the next conversion.
thread_local VARIANT scratch;

// The input of one conversion. vt picks the converter; one that hands the work to another changes
// vt in a copy, as cv_variant does.
struct request {
    word* slot;
    const void* param;
    int32_t passed;
    uint32_t vt;   // without flags
};

pocket* array_of(const request& r) { return as_pocket(*r.slot); }

// Compares addresses: only the one shared pocket counts as the null object.
bool is_null_object(pocket* p) { return p == shared_constant(8); }

uint64_t element_count_of(pocket* p) {
    if (!pocket_is_array(p)) return 1;   // a namespace or reference counts as one
    return pocket_element_count(p);
}

// The only element of the array read as target (a character gives its code
// when the target is a 32-bit integer).
acc_value only_element(const request& r, unsigned target) {
    pocket* p = array_of(r);
    if (!pocket_is_array(p)) fail(ERR_DOMAIN, __LINE__);
    // The rank does not matter, only the count: a 1 by 1 matrix is read like a scalar.
    if (element_count_of(p) != 1) fail(ERR_LENGTH, __LINE__);
    // a number scalar already of the kind wanted is read as it stands
    if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_rank(p) == 0) {
        acc_value v{};
        const void* d = pocket_data(p);
        unsigned t = pocket_type(p);
        if (target == ET_INT32 && t == ET_INT8) return v.i32 = *static_cast<const int8_t*>(d), v;
        if (target == ET_INT32 && t == ET_INT16) return v.i32 = *static_cast<const int16_t*>(d), v;
        if (target == ET_INT32 && t == ET_INT32) return v.i32 = *static_cast<const int32_t*>(d), v;
        if (target == ET_FLOAT64 && t == ET_FLOAT64) return v.f64 = *static_cast<const double*>(d), v;
    }
    // The accessor works on a held reference, and the value is copied out before the hold is given
    // up.
    temps_node hold;
    temps_push(&hold, add_ref(p));
    // Asked for a 32-bit integer, a character array is read as 32-bit characters and the caller
    // still takes i32: the letter A gives 65.
    if (target == ET_INT32 && (element_type_table[pocket_type(p)].class_bits & ETC_CHAR)) target = ET_WCHAR32;
    accessor a;
    acc_init_target(&a, &hold.pocket, target);
    a.routine(&a);
    acc_value v = a.value;
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return v;
}

bool is_float_array(const request& r) {
    pocket* p = array_of(r);
    return pocket_is_array(p) && (element_type_table[pocket_type(p)].class_bits & ETC_FLOAT);
}

// An integer read from any number: a float or a decimal goes truncated.
int64_t only_integer(const request& r) {
    if (!is_float_array(r)) return only_element(r, TARGET_INTEGER).i64;
    double x = only_element(r, ET_FLOAT64).f64;
    // The bounds lie just inside the signed 64-bit range of about 9.223e18, because converting a
    // double beyond it is undefined. Written as a negation, the test also refuses NaN.
    if (!(x > -9.2e18 && x < 9.2e18)) fail(ERR_DOMAIN, __LINE__);
    return int64_t(x);
}

int32_t only_int32(const request& r) {
    if (!is_float_array(r)) return only_element(r, ET_INT32).i32;
    // A float goes through 64 bits so that the range is checked after truncation: 2147483647.9
    // becomes 2147483647 and passes, while 2147483648 is a DOMAIN ERROR.
    int64_t v = only_integer(r);
    if (v < INT32_MIN || v > INT32_MAX) fail(ERR_DOMAIN, __LINE__);
    return int32_t(v);
}

void cv_empty(const request&) { scratch.vt = VT_EMPTY; }
// Accepts the null object or an array with no elements. A zero is not a null and is refused.
void cv_null(const request& r) {
    pocket* p = array_of(r);
    if (!is_null_object(p) && !(pocket_is_array(p) && pocket_element_count(p) == 0)) fail(ERR_DOMAIN, __LINE__);
    scratch.vt = VT_NULL;
}
// The limits are applied after only_int32 has truncated a float, so for VT_UI1 255.9 goes out as
// 255 while 256 is a DOMAIN ERROR.
void cv_ranged(const request& r, int64_t lo, int64_t hi, VARTYPE vt) {
    int32_t v = only_int32(r);
    if (v < lo || v > hi) fail(ERR_DOMAIN, __LINE__);
    scratch.vt = vt;
    // Clears all eight bytes, so those beyond a narrow member are zero when the value is copied or
    // pointed to.
    scratch.llVal = 0;
    switch (vt) {
        case VT_I2: scratch.iVal = int16_t(v); break;
        case VT_I1: scratch.cVal = int8_t(v); break;
        case VT_UI1: scratch.bVal = uint8_t(v); break;
        case VT_UI2: scratch.uiVal = uint16_t(v); break;
        default: scratch.lVal = v; break;
    }
}
void cv_i2(const request& r) { cv_ranged(r, -32768, 32767, VT_I2); }
// Serves the signed and the unsigned 32-bit types. r.vt is passed on as the result's type, so
// VT_INT stays VT_INT and does not turn into VT_I4.
void cv_i4(const request& r) {
    if (r.vt != VT_UI4 && r.vt != VT_UINT) return cv_ranged(r, INT32_MIN, INT32_MAX, VARTYPE(r.vt));
    // an unsigned type holds the upper half of the 32-bit range too, and a
    // negative number goes as its 32-bit pattern
    int64_t v = only_integer(r);
    if (v < INT32_MIN || v > int64_t(UINT32_MAX)) fail(ERR_DOMAIN, __LINE__);
    scratch.vt = VARTYPE(r.vt);
    scratch.llVal = 0;
    // Both -1 and 4294967295 go out as the bits 0xFFFFFFFF.
    scratch.ulVal = uint32_t(v);
}
void cv_i1(const request& r) { cv_ranged(r, -128, 127, VT_I1); }
void cv_ui1(const request& r) { cv_ranged(r, 0, 255, VT_UI1); }
void cv_ui2(const request& r) { cv_ranged(r, 0, 65535, VT_UI2); }
void cv_r4(const request& r) {
    double x = only_element(r, ET_FLOAT64).f64;
    scratch.vt = VT_R4;
    scratch.fltVal = float(x);
}
void cv_r8(const request& r) {
    scratch.vt = VT_R8;
    scratch.dblVal = only_element(r, ET_FLOAT64).f64;
}
void cv_cy(const request& r) {
    pocket* p = array_of(r);
    if (!pocket_is_array(p) || pocket_kind_of(p) != KIND_SIMPLE_ARRAY ||
        !(element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC))
        fail(ERR_DOMAIN, __LINE__);
    uint64_t n = pocket_element_count(p);
    scratch.vt = VT_CY;
    // One number is an amount: 1.5 is stored as 15000, since a CY counts ten-thousandths.
    if (n == 1) {
        if (!decimal_to_currency(only_element(r, ET_DECF_DPD).dec, &scratch.cyVal)) fail(ERR_DOMAIN, __LINE__);
        return;
    }
    if (n != 2) fail(ERR_DOMAIN, __LINE__);
    // (h l): the count h×2*32+l
    temps_node hold;
    temps_push(&hold, add_ref(p));
    accessor a;
    acc_init_target(&a, &hold.pocket, ET_FLOAT64);
    // Each call of the routine gives the next element, so h must be saved before the second call
    // replaces a.value.
    a.routine(&a);
    double h = a.value.f64;
    a.routine(&a);
    double l = a.value.f64;
    temps_pop(&hold);
    release_slot(&hold.pocket);
    // NaN never equals its own floor, so it is refused here along with fractions and numbers out
    // of range.
    if (h != std::floor(h) || l != std::floor(l) || h < INT32_MIN || h > INT32_MAX || l < 0 || l > UINT32_MAX)
        fail(ERR_DOMAIN, __LINE__);
    // The pair 1 5 gives 4294967301, an amount of 429496.7301; the pair -1 4294967295 gives the
    // count -1. The shift is done unsigned because h may be negative.
    scratch.cyVal.int64 = int64_t(uint64_t(int64_t(h)) << 32 | uint64_t(l));
}
void cv_date(const request& r) {
    pocket* p = array_of(r);
    if (!pocket_is_array(p)) fail(ERR_DOMAIN, __LINE__);
    if (pocket_rank(p) != 1) fail(ERR_RANK, __LINE__);
    if (pocket_element_count(p) != 7) fail(ERR_LENGTH, __LINE__);
    int32_t parts[7];
    temps_node hold;
    temps_push(&hold, add_ref(p));
    accessor a;
    acc_init_target(&a, &hold.pocket, ET_INT32);
    // The vector must have 7 items, but only the first six are read and the last has no influence
    // on the date.
    for (int i = 0; i < 6; i++) {
        a.routine(&a);
        parts[i] = a.value.i32;
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
    if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31 || parts[3] < 0 || parts[3] > 23 ||
        parts[4] < 0 || parts[4] > 59 || parts[5] < 0 || parts[5] > 59)
        fail(ERR_DOMAIN, __LINE__);
    scratch.vt = VT_DATE;
    // The year has not been checked above; ole_date_from_parts answers 0 for one before 1600.
    if (!ole_date_from_parts(&scratch.date, parts)) fail(ERR_DOMAIN, __LINE__);
}
void cv_bstr(const request& r) {
    // VT_ISTR goes out as a plain VT_BSTR. VT_LPWSTR keeps its type although its text is a BSTR,
    // which is why variant_clear_converted frees it with SysFreeString.
    scratch.vt = VARTYPE(r.vt == VT_ISTR ? VT_BSTR : r.vt);
    scratch.bstrVal = ocx_prop_from_array(array_of(r));
}
// Finds the interface by the kind of value: a namespace or a reference to one, characters as an
// object's name, or a single number as a handle. An unknown name or handle is a DOMAIN ERROR,
// while a namespace with no interface behind it gives null, which goes out as a null interface.
// The caller owns the reference in the result.
IDispatch* dispatch_of(const request& r) {
    temps_node hold;
    temps_push(&hold, add_ref(array_of(r)));
    if (pocket_is_array(as_pocket(hold.pocket))) squeeze_array(as_pocket(hold.pocket));
    pocket* p = as_pocket(hold.pocket);
    IDispatch* d = nullptr;
    if (!pocket_is_array(p)) {
        // ⎕THIS gives a reference to the namespace
        if (is_namespace_ref(p)) p = space_of_ref(as_word(p));
        if (!p || !is_namespace_pocket(p)) fail(ERR_DOMAIN, __LINE__);
        d = ole_dispatch_of_namespace(p);
    } else if (element_type_table[pocket_type(p)].class_bits & ETC_CHAR) {
        if (pocket_rank(p) > 1) fail(ERR_RANK, __LINE__);
        d = ole_dispatch_of_name(p);
        if (!d) fail(ERR_DOMAIN, __LINE__);
    } else {
        if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) fail(ERR_DOMAIN, __LINE__);
        if (pocket_element_count(p) != 1) fail(ERR_LENGTH, __LINE__);
        // only a handle the interpreter gave out stands for an interface:
        // a number is never taken as an address
        int64_t h = only_element(r, TARGET_INTEGER).i64;
        d = h > 0 ? ole_dispatch_of_handle(uint64_t(h)) : nullptr;
        if (!d) fail(ERR_DOMAIN, __LINE__);
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return d;
}
void cv_dispatch(const request& r) {
    IDispatch* d = dispatch_of(r);
    scratch.vt = VT_DISPATCH;
    scratch.pdispVal = d;
}
void cv_unknown(const request& r) {
    IDispatch* d = dispatch_of(r);
    IUnknown* u = nullptr;
    if (d) {
        // QueryInterface adds a reference of its own for u, so the one that came from dispatch_of
        // is released right after.
        d->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u));
        d->Release();
    }
    scratch.vt = VT_UNKNOWN;
    scratch.punkVal = u;
}
// Fills the places of the direct table that have no conversion, so convert can call any entry
// without a null test.
void cv_refused(const request&) { fail(ERR_DOMAIN, __LINE__); }
// A Font object, its name or a font description: an OLE font.
void cv_font(const request& r) {
    temps_node hold;
    temps_push(&hold, add_ref(array_of(r)));
    IDispatch* f = nullptr;
    bool ok = ocx_font_from_value(hold.pocket, &f);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    if (!ok) fail(ERR_DOMAIN, __LINE__);
    scratch.vt = VT_DISPATCH;
    scratch.pdispVal = f;
}
// A Bitmap, Icon or Metafile object (or its name): an OLE picture owning a copy of its handle.
void cv_picture(const request& r) {
    int n = gui_object_of_value(as_word(array_of(r)));
    PICTDESC d;
    if (!n || !ocx_picture_from_object(n, &d)) fail(ERR_DOMAIN, __LINE__);
    d.cbSizeofstruct = sizeof d;
    IDispatch* p = nullptr;
    // The third argument makes the picture own the handle, so after success nothing here may
    // delete it.
    if (OleCreatePictureIndirect(&d, IID_IPictureDisp, 1, reinterpret_cast<void**>(&p)) != S_OK || !p) {
        // refused: the copy is still ours
        if (d.picType == PICTYPE_BITMAP && d.bmp.hbitmap) DeleteObject(d.bmp.hbitmap);
        if (d.picType == PICTYPE_ICON && d.icon.hicon) DestroyIcon(d.icon.hicon);
        if (d.picType == PICTYPE_METAFILE && d.wmf.hmeta) DeleteMetaFile(d.wmf.hmeta);
        fail(ERR_DOMAIN, __LINE__);
    }
    scratch.vt = VT_DISPATCH;
    scratch.pdispVal = p;
}
void cv_bool(const request& r) {
    int32_t v = only_int32(r);
    // A fraction is cut before this test, so 0.5 counts as 0, while 2 is a DOMAIN ERROR. True goes
    // out as VARIANT_TRUE, which is -1, not 1.
    if (v != 0 && v != 1) fail(ERR_DOMAIN, __LINE__);
    scratch.vt = VT_BOOL;
    scratch.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
}
void cv_decimal(const request& r) {
    decQuad d = only_element(r, ET_DECF_DPD).dec;
    DECIMAL out;
    if (!decimal_to_ole_decimal(d, &out)) fail(ERR_DOMAIN, __LINE__);
    // decVal overlays the whole VARIANT, including the bytes of vt, so the type must be written
    // after it.
    scratch.decVal = out;
    scratch.vt = VT_DECIMAL;
}
void cv_i8(const request& r) {
    decQuad d = only_element(r, ET_DECF_DPD).dec;
    decQuad whole = dq_round_integral(d);
    int64_t v = 0;
    // whole is used only when d was a number and the rounded value fits a signed 64-bit integer.
    if (dq_is_nan(d) || !dq_integral_to_int64(whole, &v)) fail(ERR_DOMAIN, __LINE__);
    scratch.vt = VT_I8;
    scratch.llVal = v;
}
void cv_lpstr(const request& r) {
    temps_node hold;
    temps_push(&hold, add_ref(array_of(r)));
    pocket* p = as_pocket(hold.pocket);
    if (!pocket_is_array(p) || !(element_type_table[pocket_type(p)].class_bits & ETC_CHAR)) fail(ERR_DOMAIN, __LINE__);
    if (pocket_rank(p) > 1) fail(ERR_RANK, __LINE__);
    squeeze_array(p);
    p = as_pocket(hold.pocket);
    // After squeezing, text whose characters fit one byte each is ET_WCHAR8. Text that stays wider
    // is refused, and the byte copy below relies on this.
    if (pocket_type(p) != ET_WCHAR8) fail(ERR_DOMAIN, __LINE__);
    uint64_t n = pocket_element_count(p);
    // Allocated with malloc because variant_clear_converted releases VT_LPSTR text with free, and
    // only when free_text is set. A zero inside the text is copied, but ends it for a reader of C
    // strings.
    char* text = static_cast<char*>(malloc(n + 1));
    if (!text) fail(ERR_LIMIT, __LINE__);
    memcpy(text, pocket_data(p), n);
    text[n] = 0;
    temps_pop(&hold);
    release_slot(&hold.pocket);
    scratch.vt = VT_LPSTR;
    scratch.pcVal = text;
}
void cv_colour(const request& r) {
    // a colour as GUI properties take it: one number, or red green blue
    pocket* p = array_of(r);
    if (!pocket_is_array(p)) fail(ERR_DOMAIN, __LINE__);
    uint64_t n = pocket_element_count(p);
    int32_t v = 0;
    if (n == 1) {
        // A single number may be any 32-bit integer, negative ones included; only the three
        // separate parts are held to 0 to 255.
        v = only_int32(r);
    } else if (n == 3) {
        int32_t rgb[4];
        array_to_int_buffer(p, rgb, 3);
        for (int i = 0; i < 3; i++)
            if (rgb[i] < 0 || rgb[i] > 255) fail(ERR_DOMAIN, __LINE__);
        // Red is the lowest byte: 255 128 0 gives 255 + 32768 = 33023.
        v = rgb[0] | rgb[1] << 8 | rgb[2] << 16;
    } else {
        fail(ERR_LENGTH, __LINE__);
    }
    scratch.vt = VT_I4;
    scratch.lVal = v;
}
// Handles and coordinates both leave as VT_I4, so the callee does not see the pseudo type.
void cv_handle(const request& r) {
    scratch.vt = VT_I4;
    scratch.lVal = only_int32(r);
}
void cv_structure(const request&) { scratch.vt = VARTYPE(VT_STRUCTURE); }
void cv_byte(const request& r) { cv_ranged(r, 0, 255, VT_UI1); }
void cv_variant(const request& r);
void cv_array(const request& r);
void cv_userdefined(const request& r);

using converter = void (*)(const request&);

// Entries 0-31 by type code.
const converter direct[32] = {
    cv_empty,   cv_null,    cv_i2,    cv_i4,      cv_r4,      cv_r8,      cv_cy,      cv_date,
    cv_bstr,    cv_dispatch, cv_refused, cv_bool, cv_variant, cv_unknown, cv_decimal, cv_refused,
    cv_i1,      cv_ui1,     cv_ui2,   cv_i4,      cv_i8,      cv_refused, cv_i4,      cv_i4,
    cv_refused, cv_refused, cv_refused, cv_array, cv_refused, cv_userdefined, cv_lpstr, cv_bstr,
};
// The pseudo types, searched in order.
const struct {
    uint32_t vt;
    converter convert;
} pseudo[] = {
    {VT_COLOR, cv_colour},     {VT_HANDLE, cv_handle}, {VT_COORD, cv_handle},   {VT_PICTURE, cv_picture},
    {VT_FONT, cv_font},     {VT_STRUCTURE, cv_structure}, {VT_COCLASS, cv_dispatch}, {VT_BYTE, cv_byte},
    {VT_ISTR, cv_bstr},
};

// Codes below 32 index the direct table and the others are searched in pseudo. A code found in
// neither is reported by its type before the DOMAIN ERROR.
void convert(const request& r) {
    if (r.vt < 32) {
        direct[r.vt](r);
        return;
    }
    for (const auto& row : pseudo)
        if (row.vt == r.vt) {
            row.convert(r);
            return;
        }
    com_report_variant_type("Cannot convert argument to type: ", r.vt);
    fail(ERR_DOMAIN, __LINE__);
}

// Characters of rank 0 or 1 go as a string and a simple scalar as one number. Arrays of other
// shapes or kinds become a SAFEARRAY, so a one-item numeric vector goes out as an array, and so
// does a character matrix.
void cv_variant(const request& r) {
    pocket* p = array_of(r);
    // The copy keeps the slot and changes only the type. That type is never VT_VARIANT when
    // convert is called below, so the call does not come back here.
    request chosen = r;
    if (!pocket_is_array(p)) {
        if (is_null_object(p)) chosen.vt = VT_NULL;
        else if (is_namespace_pocket(p) || is_namespace_ref(p)) chosen.vt = VT_DISPATCH;
        else fail(ERR_DOMAIN, __LINE__);
    } else if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_rank(p) <= 1 &&
               (element_type_table[pocket_type(p)].class_bits & ETC_CHAR)) {
        chosen.vt = VT_BSTR;
    } else if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_rank(p) == 0) {
        unsigned t = pocket_type(p);
        chosen.vt = t == ET_FLOAT64 ? VT_R8 : t == ET_DECF_DPD ? VT_DECIMAL : VT_I4;
    } else {
        chosen.vt = 0xFFFF;
        uint32_t element = 0xFFFF, error = 0;
        // 0xFFFF lets safearray_from_array choose the element type and write it back; a pseudo
        // type is then replaced by its real one for the VARIANT.
        SAFEARRAY* a = safearray_from_array(r.slot, &element, &error);
        if (!a) fail(error ? error : ERR_LIMIT, __LINE__);
        scratch.vt = VARTYPE(VT_ARRAY | vt_real_of_pseudo(element));
        scratch.parray = a;
        return;
    }
    convert(chosen);
}

// The element type for cv_array, set by variant_from_array just before convert. A request cannot
// carry it, because its vt then holds VT_SAFEARRAY.
thread_local uint32_t array_element_vt;

void cv_array(const request& r) {
    // A local copy, since safearray_from_array writes the type it settled on through the pointer.
    uint32_t element = array_element_vt;
    uint32_t error = 0;
    SAFEARRAY* a = safearray_from_array(r.slot, &element, &error);
    // A failure that brings no error code of its own is signalled as a LIMIT ERROR.
    if (!a) fail(error ? error : ERR_LIMIT, __LINE__);
    scratch.vt = VARTYPE(VT_ARRAY | vt_real_of_pseudo(element));
    scratch.parray = a;
}

void cv_userdefined(const request& r) {
    // no type library gives enumerations yet: characters cannot be resolved
    pocket* p = array_of(r);
    if (pocket_is_array(p) && (element_type_table[pocket_type(p)].class_bits & ETC_CHAR)) {
        if (pocket_rank(p) > 1) fail(ERR_DOMAIN, __LINE__);
        fail(ERR_DOMAIN, __LINE__);
    }
    // A number goes out as VT_R8, because cv_r8 sets the type of the scratch value and the
    // user-defined code is dropped.
    request real = r;
    real.vt = VT_R8;
    convert(real);
}

}  // namespace

// The type asked for is read from out->vt before out is cleared. The converter fills scratch,
// which is then copied to out or, for VT_BYREF, pointed to. When a converter signals an error, out
// holds its type and zeros, with no pointer in it.
void variant_from_array(word* slot, VARIANT* out, const void* param, int32_t passed) {
    uint32_t t = out->vt;
    uint32_t index = (t & VT_ARRAY) ? uint32_t(VT_SAFEARRAY) : (t & 0xFFF);
    memset(out, 0, sizeof *out);
    out->vt = VARTYPE(t);
    memset(&scratch, 0, sizeof scratch);
    scratch.vt = VARTYPE(t);
    // VT_ARRAY with VT_I4, 0x2003, gives the index VT_SAFEARRAY and the element type 3. Without
    // the array flag, 0xFFFF leaves the element type to be chosen.
    array_element_vt = (t & VT_ARRAY) ? (t & 0xFFF) : 0xFFFF;
    if (index == VT_SAFEARRAY && !(t & VT_ARRAY)) array_element_vt = 0xFFFF;
    convert(request{slot, param, passed, index});
    if (t & VT_BYREF) {
        // a DECIMAL fills the whole VARIANT; an array of them is a SAFEARRAY pointer
        out->byref = scratch.vt == VT_DECIMAL ? static_cast<void*>(&scratch) : static_cast<void*>(&scratch.llVal);
    } else {
        VARTYPE keep = scratch.vt;
        memcpy(out, &scratch, sizeof scratch);
        out->vt = keep;
    }
    // The type that goes out is the one really made, with the flags asked for: VT_BYREF with
    // VT_VARIANT, 0x400C, leaves as 0x4008, VT_BYREF with VT_BSTR, when the array is a character
    // vector.
    out->vt = VARTYPE((t & 0xF000) | scratch.vt);
}

// Call this once for each conversion: v keeps its type and its pointers, so a second call would
// free the same things again.
void variant_clear_converted(VARIANT* v, int free_text) {
    VARTYPE t = v->vt;
    VARIANT* target = v;
    VARIANT direct_value;
    if (t & VT_BYREF) {
        if (!v->byref) return;
        // The VARIANT pointed to has a type of its own, which decides what is freed.
        if ((t & ~VT_BYREF) == VT_VARIANT) {
            variant_clear_converted(static_cast<VARIANT*>(v->byref), free_text);
            return;
        }
        memset(&direct_value, 0, sizeof direct_value);
        // A by-reference string, array or interface points to a pointer. That pointer is copied
        // into a local VARIANT, so the branches below serve direct and by-reference values alike.
        memcpy(&direct_value.llVal, v->byref, sizeof(void*));
        direct_value.vt = VARTYPE(t & ~VT_BYREF);
        target = &direct_value;
        t = direct_value.vt;
    }
    if (t & VT_ARRAY) SafeArrayDestroy(target->parray);
    else if (t == VT_BSTR) SysFreeString(target->bstrVal);
    else if ((t == VT_DISPATCH || t == VT_UNKNOWN || t == VARTYPE(VT_COCLASS)) && target->punkVal)
        target->punkVal->Release();
    else if (t == VT_LPSTR && free_text) free(target->pcVal);
    else if (t == VT_LPWSTR && free_text) SysFreeString(target->bstrVal);   // made as a BSTR
}

namespace {
// Writes the decimal as text and lets the system read it as vt. The answer is 0 when the system
// refuses, as for a currency beyond about 922337203685477.58 in either direction.
int decimal_through_text(const decQuad& d, VARTYPE vt, VARIANT* out) {
    // The text of a decQuad needs at most 43 characters with its terminator.
    char digits[64];
    dq_to_string(d, digits);
    size_t n = strlen(digits);
    // With a null source the string is allocated with room for n characters, which the loop below
    // fills, and already has its terminator.
    BSTR b = SysAllocStringLen(nullptr, uint32_t(n));
    if (!b) signal_error(ERR_LIMIT, 0, 0, SOURCE, __LINE__);
    for (size_t i = 0; i < n; i++) b[i] = OLECHAR(digits[i]);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = b;
    VariantInit(out);
    HRESULT h = VariantChangeType(out, &text, 0, vt);
    // Frees b, which text has owned since it was stored there; the result in out is separate.
    VariantClear(&text);
    return SUCCEEDED(h);
}
}  // namespace

int decimal_to_currency(const decQuad& d, CY* out) {
    VARIANT v;
    // When the text cannot be changed, *out is left as it was.
    if (!decimal_through_text(d, VT_CY, &v)) return 0;
    *out = v.cyVal;
    return 1;
}

int decimal_to_ole_decimal(const decQuad& d, DECIMAL* out) {
    VARIANT v;
    if (!decimal_through_text(d, VT_DECIMAL, &v)) return 0;
    *out = v.decVal;
    return 1;
}
