// A SAFEARRAY arriving from COM becomes an array of the same shape: the
// element at SAFEARRAY indices (i1 … ir) stands at array indices (i1 … ir)
// from the index origin (lower bounds are dropped). The SAFEARRAY stores its
// first dimension fastest, so elements are placed by an odometer rather than
// read in order and transposed afterwards.
#include <cmath>
#include <cstring>

#include "error.h"
#include "ibeam.h"
#include "root.h"
#include "structural.h"
#include "text.h"
#include "variant_convert.h"
#include "vt_names.h"

namespace {

constexpr const char* SOURCE = "safearray";
constexpr unsigned MAX_RANK = 15;

// Passed to each reader. thread_flag matters just to rd_variant, which hands it on to the VARIANT
// conversion.
struct reading {
    temps_node* result;   // the array being filled (moves with the heap)
    int32_t thread_flag;
};

// Finds the data through the temps node on each call. A pointer from here must not be kept across
// an allocation, which may move the array.
template <typename T>
T* data_of(const reading& r) {
    return static_cast<T*>(pocket_data(as_pocket(r.result->pocket)));
}

// Nested items are made one at a time, each allocation free to move the
// result, so its data is found again for every store.
void put_item(const reading& r, uint64_t at, word item) { data_of<word>(r)[at] = item; }

void rd_char8(const reading& r, const void* e, uint64_t at) { data_of<uint8_t>(r)[at] = *static_cast<const uint8_t*>(e); }
void rd_i1(const reading& r, const void* e, uint64_t at) { data_of<int8_t>(r)[at] = *static_cast<const int8_t*>(e); }
// Bytes widen to 16 bits because 255 does not fit a signed 8-bit element.
void rd_byte(const reading& r, const void* e, uint64_t at) { data_of<int16_t>(r)[at] = *static_cast<const uint8_t*>(e); }
void rd_i2(const reading& r, const void* e, uint64_t at) { memcpy(data_of<int16_t>(r) + at, e, 2); }
// 65535 is beyond a signed 16-bit element, hence the 32-bit result.
void rd_ui2(const reading& r, const void* e, uint64_t at) {
    uint16_t v;
    memcpy(&v, e, 2);
    data_of<int32_t>(r)[at] = v;
}
void rd_i4(const reading& r, const void* e, uint64_t at) { memcpy(data_of<int32_t>(r) + at, e, 4); }
// 4294967295 is beyond a signed 32-bit element, and a double holds every 32-bit integer exactly.
void rd_ui4(const reading& r, const void* e, uint64_t at) {
    uint32_t v;
    memcpy(&v, e, 4);
    data_of<double>(r)[at] = double(v);
}
void rd_r4(const reading& r, const void* e, uint64_t at) {
    float v;
    memcpy(&v, e, 4);
    data_of<double>(r)[at] = double(v);
}
void rd_r8(const reading& r, const void* e, uint64_t at) { memcpy(data_of<double>(r) + at, e, 8); }
void rd_bool(const reading& r, const void* e, uint64_t at) {
    int16_t v;
    memcpy(&v, e, 2);
    // Any nonzero value becomes 1, so VARIANT_TRUE, which is -1, reads as 1.
    data_of<int8_t>(r)[at] = v ? 1 : 0;
}
void rd_cy(const reading& r, const void* e, uint64_t at) {
    int64_t v;
    memcpy(&v, e, 8);
    // Currency is an integer count of ten-thousandths: 12345 becomes 1.2345. The division is done
    // in decimal, whose 34 digits hold any 64-bit count exactly.
    decQuad q = dq_divide(dq_from_int64(v), dq_from_int32(10000));
    put_item(r, at, as_word(decf_scalar(&q)));
}
void rd_date(const reading& r, const void* e, uint64_t at) {
    double d;
    memcpy(&d, e, 8);
    // The value is built in a temps node of its own and its reference then moves into the result,
    // so it is not released here.
    temps_node t;
    temps_push(&t, nullptr);
    ole_date_to_ts(&t.pocket, d);
    temps_pop(&t);
    put_item(r, at, t.pocket);
}
void rd_bstr(const reading& r, const void* e, uint64_t at) {
    BSTR b;
    memcpy(&b, e, sizeof b);
    uint32_t n = SysStringLen(b);
    // The new array is made while the arguments are evaluated, before put_item looks up the
    // result's data. The BSTR is copied and stays with the SAFEARRAY. A null BSTR has length 0 and
    // gives the empty character array.
    put_item(r, at, as_word(n ? utf16_to_char32_array(b, nullptr, 0, n, 0) : add_ref(shared_empty_char())));
}
void rd_istr(const reading& r, const void* e, uint64_t at) {
    BSTR b;
    memcpy(&b, e, sizeof b);
    uint32_t n = SysStringLen(b);
    if (!n) {
        put_item(r, at, as_word(add_ref(shared_empty_numeric())));
        return;
    }
    pocket* p = pocket_alloc(ET_INT32, 1, n);
    // Gives the UTF-16 units as numbers: "A" becomes 65, and a character beyond U+FFFF becomes two
    // numbers.
    for (uint32_t i = 0; i < n; i++) static_cast<int32_t*>(pocket_data(p))[i] = b[i];
    put_item(r, at, as_word(p));
}
// An interface item becomes an object namespace; its reference moves in.
void put_object(const reading& r, uint64_t at, IDispatch* d) {
    temps_node t;
    temps_push(&t, nullptr);
    if (!ole_child_object_create(&t.pocket, d)) {
        // signal_error does not return, so the reference that was to move into the namespace has
        // to be given up first.
        d->Release();
        signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
    }
    temps_pop(&t);
    put_item(r, at, t.pocket);
}
void rd_dispatch(const reading& r, const void* e, uint64_t at) {
    IDispatch* d;
    memcpy(&d, e, sizeof d);
    // A null interface pointer reads as the number 0.
    if (!d) {
        put_item(r, at, as_word(add_ref(shared_zero())));
        return;
    }
    d->AddRef();   // the array keeps its own reference
    put_object(r, at, d);
}
void rd_unknown(const reading& r, const void* e, uint64_t at) {
    IUnknown* u;
    memcpy(&u, e, sizeof u);
    IDispatch* d = nullptr;
    // QueryInterface already returns a counted reference, so there is no AddRef as in rd_dispatch.
    // A null pointer, or an object without IDispatch, reads as 0.
    if (u && SUCCEEDED(u->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))) && d) {
        put_object(r, at, d);
        return;
    }
    put_item(r, at, as_word(add_ref(shared_zero())));
}
void rd_variant(const reading& r, const void* e, uint64_t at) {
    temps_node t;
    temps_push(&t, nullptr);
    // Each VARIANT is converted by its own type, so items of one array may differ in type and
    // shape.
    variant_to_array(&t.pocket, static_cast<const VARIANT*>(e), nullptr, 0, 0, r.thread_flag);
    temps_pop(&t);
    put_item(r, at, t.pocket);
}
void rd_decimal(const reading& r, const void* e, uint64_t at) {
    DECIMAL d;
    memcpy(&d, e, sizeof d);
    decQuad q = decimal_from_win32(d);
    memcpy(data_of<decQuad>(r) + at, &q, sizeof q);
}
void rd_i8(const reading& r, const void* e, uint64_t at) {
    int64_t v;
    memcpy(&v, e, 8);
    // A decimal holds every 64-bit integer exactly, whereas a double would lose digits beyond
    // 2^53.
    decQuad q = dq_from_int64(v);
    memcpy(data_of<decQuad>(r) + at, &q, sizeof q);
}

// element_type is what the result is allocated with, so it must match the type that read stores
// through data_of. ET_NESTED also makes safearray_to_array clear the items first and read without
// a lock.
struct reader_row {
    uint32_t vt;
    unsigned element_type;
    void (*read)(const reading&, const void*, uint64_t);
};

// Searched from the top. Unsigned types read back unsigned: VT_UI2 into
// 32-bit integers, VT_UI4 and VT_UINT into floats.
const reader_row readers[] = {
    {VT_UI1, ET_WCHAR8, rd_char8},   {VT_I1, ET_INT8, rd_i1},        {VT_BYTE, ET_INT16, rd_byte},
    {VT_I2, ET_INT16, rd_i2},        {VT_UI2, ET_INT32, rd_ui2},     {VT_I4, ET_INT32, rd_i4},
    {VT_UI4, ET_FLOAT64, rd_ui4},    {VT_INT, ET_INT32, rd_i4},      {VT_UINT, ET_FLOAT64, rd_ui4},
    {VT_ERROR, ET_INT32, rd_i4},     {VT_R4, ET_FLOAT64, rd_r4},     {VT_R8, ET_FLOAT64, rd_r8},
    {VT_BOOL, ET_INT8, rd_bool},     {VT_CY, ET_NESTED, rd_cy},      {VT_DATE, ET_NESTED, rd_date},
    {VT_BSTR, ET_NESTED, rd_bstr},   {VT_ISTR, ET_NESTED, rd_istr},  {VT_DISPATCH, ET_NESTED, rd_dispatch},
    {VT_UNKNOWN, ET_NESTED, rd_unknown}, {VT_VARIANT, ET_NESTED, rd_variant},
    {VT_DECIMAL, ET_DECF_DPD, rd_decimal}, {VT_I8, ET_DECF_DPD, rd_i8},
};

// Floats that are not finite: replaced by item 2 of the substitution table,
// which, when it is not a simple number, makes the result nested.
void settle_non_finite(temps_node* result) {
    pocket* p = as_pocket(result->pocket);
    uint64_t n = pocket_element_count(p);
    const double* x = static_cast<const double*>(pocket_data(p));
    bool any = false;
    for (uint64_t i = n; i-- > 0;)
        if (!std::isfinite(x[i])) {
            any = true;
            break;
        }
    // An empty array or one with finite values throughout stays as it is and does not need the
    // substitution table.
    if (!any) return;
    pocket* s = variant_substitute(2);
    if (!s) signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
    unsigned st = pocket_type(s);
    // A single real number can stand in a flat float array; anything else, such as text or a
    // decimal, takes the nested path below.
    bool simple_number = pocket_is_array(s) && pocket_rank(s) == 0 && pocket_kind_of(s) == KIND_SIMPLE_ARRAY &&
                         (st == ET_BOOLEAN || st == ET_INT8 || st == ET_INT16 || st == ET_INT32 ||
                          st == ET_INT64 || st == ET_FLOAT64);
    if (simple_number) {
        // A Boolean is packed with its first element in the top bit of the byte, hence the shift
        // by 7.
        double v = st == ET_BOOLEAN ? double(static_cast<const uint8_t*>(pocket_data(s))[0] >> 7)
                   : st == ET_INT8  ? double(static_cast<const int8_t*>(pocket_data(s))[0])
                   : st == ET_INT16 ? double(static_cast<const int16_t*>(pocket_data(s))[0])
                   : st == ET_INT32 ? double(static_cast<const int32_t*>(pocket_data(s))[0])
                   : st == ET_INT64 ? double(static_cast<const int64_t*>(pocket_data(s))[0])
                                    : static_cast<const double*>(pocket_data(s))[0];
        // Replaced in place, so the result stays flat: 1.5, infinity, 2 with a substitute of 0
        // becomes 1.5 0 2.
        double* y = static_cast<double*>(pocket_data(as_pocket(result->pocket)));
        for (uint64_t i = n; i-- > 0;)
            if (!std::isfinite(y[i])) y[i] = v;
        return;
    }
    // nested: every item a float scalar, the non-finite ones the substitute
    unsigned rank = pocket_rank(p);
    // The shape is copied out before the allocation below, which may move the pocket that p points
    // to.
    uint64_t shape[MAX_RANK];
    for (unsigned k = 0; k < rank; k++) shape[k] = pocket_shape(p)[k];
    temps_node out;
    temps_push(&out, pocket_alloc_shaped(ET_NESTED, rank, shape));
    // Items are zeroed first, so the array holds no stray words while the loop allocates the rest.
    memset(pocket_data(as_pocket(out.pocket)), 0, n * sizeof(word));
    for (uint64_t i = n; i-- > 0;) {
        // The flat data is found again for each item because float_scalar may allocate; for the
        // same reason the substitute is fetched again instead of using s.
        double v = static_cast<const double*>(pocket_data(as_pocket(result->pocket)))[i];
        pocket* item = std::isfinite(v) ? float_scalar(v) : add_ref(variant_substitute(2));
        static_cast<word*>(pocket_data(as_pocket(out.pocket)))[i] = as_word(item);
    }
    temps_pop(&out);
    // The flat array is given up once its last value has been read, and the nested one takes its
    // place in the caller's node.
    release_slot(&result->pocket);
    result->pocket = out.pocket;
    nested_content_kind(&result->pocket);
}

}  // namespace

void safearray_to_array(word* slot, SAFEARRAY* a, uint32_t vt, int32_t thread_flag) {
    // Just the low 16 bits name the type.
    vt &= 0xFFFF;
    const reader_row* row = nullptr;
    for (const reader_row& r : readers)
        if (r.vt == vt) {
            row = &r;
            break;
        }
    if (!row) {
        com_report_variant_type("Cannot convert SafeArray of type: ", vt);
        signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
    }
    if (!a) signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
    unsigned rank = SafeArrayGetDim(a);
    // Checked before the fixed-size shape, stride and index arrays are filled.
    if (rank > MAX_RANK) signal_error(ERR_RANK, 0, 0, SOURCE, __LINE__);
    uint64_t shape[MAX_RANK];
    for (unsigned d = 0; d < rank; d++) {
        // These starting values give an extent of 0 should a bound not be delivered.
        int32_t lo = 0, hi = -1;
        SafeArrayGetLBound(a, d + 1, &lo);
        SafeArrayGetUBound(a, d + 1, &hi);
        // Worked out in 64 bits because the bounds may span the whole 32-bit range. Bounds 5 to 7
        // give 3, and an upper bound below the lower one gives 0. Dimensions are numbered from 1
        // in the SAFEARRAY calls.
        int64_t extent = int64_t(hi) - int64_t(lo) + 1;
        shape[d] = extent > 0 ? uint64_t(extent) : 0;
    }
    temps_node result;
    temps_push(&result, pocket_alloc_shaped(row->element_type, rank, shape));
    uint64_t n = pocket_element_count(as_pocket(result.pocket));
    if (row->element_type == ET_NESTED) {
        word* items = static_cast<word*>(pocket_data(as_pocket(result.pocket)));
        // The item readers allocate while the array is part filled, so unwritten items must be
        // zero by then. With no elements, the first slot still receives an empty numeric array.
        memset(items, 0, n * sizeof(word));
        if (!n) items[0] = as_word(add_ref(shared_empty_numeric()));
    }
    // strides of the array (last axis fastest) for the odometer
    uint64_t stride[MAX_RANK], index[MAX_RANK] = {};
    uint64_t s = 1;
    // For shape 2 3 the strides are 3 and 1, the reverse of the order in which the SAFEARRAY is
    // stored.
    for (unsigned d = rank; d-- > 0;) stride[d] = s, s *= shape[d];
    // Items of nested results are made one by one and may fail; such
    // storage is read unlocked, so an error never leaves the array locked.
    bool nested = row->element_type == ET_NESTED;
    // The nested path uses this pointer as it is; for flat types SafeArrayAccessData sets it again
    // and takes the lock.
    uint8_t* storage = static_cast<uint8_t*>(a->pvData);
    if (!nested && FAILED(SafeArrayAccessData(a, reinterpret_cast<void**>(&storage))))
        signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
    reading r{&result, thread_flag};
    uint32_t size = SafeArrayGetElemsize(a);
    uint64_t at = 0;
    // e walks the storage in order while at jumps through the array. For shape 2 3, at runs 0, 3,
    // 1, 4, 2, 5: the first axis steps fastest, and when it runs out it is wound back before the
    // second one moves.
    for (uint64_t e = 0; e < n; e++) {
        row->read(r, storage + e * size, at);
        for (unsigned d = 0; d < rank; d++) {
            at += stride[d];
            if (++index[d] < shape[d]) break;
            at -= stride[d] * shape[d];
            index[d] = 0;
        }
    }
    // Unlocked before settle_non_finite, which may raise an error and not return.
    if (!nested) SafeArrayUnaccessData(a);
    if (row->element_type == ET_NESTED && n) nested_content_kind(&result.pocket);
    // Goes by the element type, so VT_R4 and VT_R8 data are both covered. It may swap the flat
    // array for a nested one in the node, so the result is taken from the node afterwards.
    if (row->element_type == ET_FLOAT64) settle_non_finite(&result);
    temps_pop(&result);
    *slot = result.pocket;
}
