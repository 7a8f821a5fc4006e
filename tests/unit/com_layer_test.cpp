// The layer's COM core: GUID texts, strings, arrays (bounds, storage order,
// ownership of their elements), changes of type with their ranges and
// rounding, class activation from this process and from an in-process
// server in the registry, the running-object table and class monikers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../../platform/com/com_types.h"
#include "com_test_objects.h"
#include "../../platform/registry/registry.h"
#include "com_fixture_server.h"
#include "temp_root.h"

namespace com_layer_test {

// The fixture server's interface. Declared outside the unnamed namespace:
// there the compiler would know every class deriving from it, find none
// that is not abstract, and call the pure function directly.
struct running_total : IUnknown {
    // The slot after IUnknown's three. The server keeps the sum between calls: Add(2) gives 2,
    // then Add(40) gives 42.
    virtual int32_t Add(int32_t v) = 0;
};

namespace {

// Widens byte by byte, so it is right for ASCII text only; a UTF-8 sequence would become several
// wrong units.
std::u16string u16(const char* s) {
    std::u16string r;
    for (; *s; s++) r += char16_t(*s);
    return r;
}

// Takes a length instead of looking for a zero, so embedded zeros survive. The high byte of a unit
// is dropped.
std::string narrow(const OLECHAR* s, size_t n) {
    std::string r;
    for (size_t i = 0; i < n; i++) r += char(s[i]);
    return r;
}

std::string guid_text(const GUID& g) {
    OLECHAR t[39];
    // 39 is the 38 characters of the braced form plus the closing zero, which the returned count
    // includes; narrow is given 38 to leave the zero out.
    EXPECT_EQ(StringFromGUID2(g, t, 39), 39);
    return narrow(t, 38);
}

TEST(ComGuid, TextFormsReadBackAndBadTextsAreRefused) {
    GUID g;
    // Lower-case digits are read, while the text written back below is in upper case.
    ASSERT_EQ(IIDFromString(u16("{6d1e2f70-3a41-4c5b-9e7d-0123456789ab}").c_str(), &g), S_OK);
    EXPECT_EQ(g.Data1, 0x6D1E2F70u);
    EXPECT_EQ(g.Data2, 0x3A41);
    EXPECT_EQ(g.Data4[7], 0xAB);
    EXPECT_EQ(guid_text(g), "{6D1E2F70-3A41-4C5B-9E7D-0123456789AB}");
    EXPECT_EQ(guid_text(IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");
    OLECHAR short_room[38];
    // 38 units would hold the characters but not the closing zero, so the call reports 0.
    EXPECT_EQ(StringFromGUID2(g, short_room, 38), 0);
    // In turn: no braces, no closing brace, a character after the end, a wrong separator, a digit
    // that is not hexadecimal, and two texts with no digits at all.
    for (const char* bad : {"6D1E2F70-3A41-4C5B-9E7D-0123456789AB", "{6D1E2F70-3A41-4C5B-9E7D-0123456789AB",
                            "{6D1E2F70-3A41-4C5B-9E7D-0123456789AB}x", "{6D1E2F70+3A41-4C5B-9E7D-0123456789AB}",
                            "{6D1E2F70-3A41-4C5B-9E7D-0123456789AG}", "{}", ""})
        EXPECT_EQ(IIDFromString(u16(bad).c_str(), &g), CO_E_CLASSSTRING) << bad;
}

TEST(ComGuid, UuidCreateMakesDistinctVersionFourGuids) {
    GUID a, b;
    ASSERT_EQ(UuidCreate(&a), S_OK);
    ASSERT_EQ(UuidCreate(&b), S_OK);
    EXPECT_FALSE(IsEqualGUID(a, b));
    // The version is the top four bits of Data3. The variant is the top two bits of Data4[0],
    // binary 10, hence 2.
    EXPECT_EQ(a.Data3 >> 12, 4);
    EXPECT_EQ(a.Data4[0] >> 6, 2);
}

TEST(ComStrings, LengthsEmbeddedZerosAndOwnership) {
    // Counts are compared with this starting value, so strings still held elsewhere in the process
    // do not matter.
    long before = bstr_live_count();
    BSTR a = SysAllocString(u"héllo");
    EXPECT_EQ(SysStringLen(a), 5u);
    EXPECT_EQ(SysStringByteLen(a), 10u);
    EXPECT_EQ(a[5], 0);
    const OLECHAR with_zero[] = {u'a', 0, u'b'};
    // The length is the count passed in, not the place of the first zero, so the b after the zero
    // is kept.
    BSTR b = SysAllocStringLen(with_zero, 3);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(b[2], u'b');
    BSTR c = SysAllocStringByteLen("abc", 3);   // an odd byte count keeps its bytes
    EXPECT_EQ(SysStringByteLen(c), 3u);
    // Three bytes hold one whole 16-bit unit; the length in units is rounded down.
    EXPECT_EQ(SysStringLen(c), 1u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    // A null source makes no string, so only a, b and c are counted.
    EXPECT_EQ(bstr_live_count(), before + 3);
    // The string may move, so the call takes the address of a and stores the new pointer there.
    // The old string is gone afterwards, and one free for a is still right.
    ASSERT_TRUE(SysReAllocStringLen(&a, u"xy", 2));
    EXPECT_EQ(SysStringLen(a), 2u);
    for (BSTR s : {a, b, c}) SysFreeString(s);
    SysFreeString(nullptr);
    EXPECT_EQ(bstr_live_count(), before);
}

using counted = counted_test_object;

TEST(ComArrays, BoundsAndStorageOrderFirstDimensionFastest) {
    // 2 rows from 1, 3 columns from -1
    SAFEARRAYBOUND b[2] = {{2, 1}, {3, -1}};
    SAFEARRAY* a = SafeArrayCreate(VT_I4, 2, b);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetDim(a), 2u);
    EXPECT_EQ(SafeArrayGetElemsize(a), 4u);
    int32_t lo, hi;
    EXPECT_EQ(SafeArrayGetLBound(a, 1, &lo), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a, 1, &hi), S_OK);
    // The upper bound is lower + count - 1: 1 + 2 - 1 = 2 for the rows, and -1 + 3 - 1 = 1 for the
    // columns.
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 2);
    EXPECT_EQ(SafeArrayGetLBound(a, 2, &lo), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a, 2, &hi), S_OK);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 1);
    // Dimensions are numbered from 1, so both 3 and 0 lie outside an array of two.
    EXPECT_EQ(SafeArrayGetLBound(a, 3, &lo), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetLBound(a, 0, &lo), DISP_E_BADINDEX);
    // the descriptor keeps the last dimension's bound first
    EXPECT_EQ(a->rgsabound[0].cElements, 3u);
    EXPECT_EQ(a->rgsabound[1].cElements, 2u);
    for (int32_t r = 1; r <= 2; r++)
        for (int32_t c = -1; c <= 1; c++) {
            // Indices are given first dimension first, unlike the bounds in the descriptor. The
            // value names its cell: row 2, column -1 holds 19.
            int32_t at[2] = {r, c}, v = 10 * r + c;
            ASSERT_EQ(SafeArrayPutElement(a, at, &v), S_OK);
        }
    int32_t* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)), S_OK);
    // Cell (r, c) lies at (r - 1) + 2 * (c + 1). So 9 and 19, both of column -1, come first, and
    // (2, 1) with 21 comes last, at 1 + 4 = 5.
    const int32_t expected[6] = {9, 19, 10, 20, 11, 21};
    for (int i = 0; i < 6; i++) EXPECT_EQ(data[i], expected[i]) << i;
    // SafeArrayAccessData holds a lock until the matching SafeArrayUnaccessData, and a locked
    // array is not destroyed. The second unaccess fails because no lock is left to undo.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);
    // Row 3 is one past the upper bound 2; the column is valid, so the row alone causes the
    // refusal.
    int32_t outside[2] = {3, 0}, v = 0;
    EXPECT_EQ(SafeArrayGetElement(a, outside, &v), DISP_E_BADINDEX);
    VARTYPE vt = 0;
    EXPECT_EQ(SafeArrayGetVartype(a, &vt), S_OK);
    EXPECT_EQ(vt, VT_I4);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(ComArrays, SizesThatOverflowAndTypesThatCannotBeHeldAreRefused) {
    // Almost 2^96 elements of 8 bytes: the size has to be refused, since a product that wrapped
    // around would give a block far too small for its bounds.
    SAFEARRAYBOUND big[3] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_R8, 3, big), nullptr);
    SAFEARRAYBOUND one{1, 0};
    EXPECT_EQ(SafeArrayCreate(VT_RECORD, 1, &one), nullptr);
    // An array needs at least one dimension.
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &one), nullptr);
    SAFEARRAY* empty = SafeArrayCreateVector(VT_I4, 0, 0);
    ASSERT_NE(empty, nullptr);
    int32_t hi = 0;
    EXPECT_EQ(SafeArrayGetUBound(empty, 1, &hi), S_OK);
    // No elements is still a valid array: 0 + 0 - 1 = -1, one below the lower bound, so a loop
    // from lower to upper runs zero times.
    EXPECT_EQ(hi, -1);
    EXPECT_EQ(SafeArrayDestroy(empty), S_OK);
}

TEST(ComArrays, StringsVariantsAndReferencesBelongToTheArray) {
    long strings = bstr_live_count(), arrays = safearray_live_count();
    counted obj;
    SAFEARRAY* s = SafeArrayCreateVector(VT_BSTR, 0, 2);
    SAFEARRAY* u = SafeArrayCreateVector(VT_UNKNOWN, 0, 2);
    SAFEARRAY* v = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    BSTR mine = SysAllocString(u"abc");
    int32_t i0 = 0, i1 = 1;
    // Strings and interface pointers are handed over as they are, while numbers and variants go by
    // address. The array stores its own copy, so mine remains the caller's to free.
    ASSERT_EQ(SafeArrayPutElement(s, &i0, mine), S_OK);
    ASSERT_EQ(SafeArrayPutElement(s, &i0, mine), S_OK);   // the first copy is freed
    SysFreeString(mine);
    BSTR back = nullptr;
    // Reading an element gives another copy, which the caller frees.
    ASSERT_EQ(SafeArrayGetElement(s, &i0, &back), S_OK);
    EXPECT_EQ(narrow(back, SysStringLen(back)), "abc");
    SysFreeString(back);
    ASSERT_EQ(SafeArrayPutElement(u, &i0, &obj), S_OK);
    ASSERT_EQ(SafeArrayPutElement(u, &i1, &obj), S_OK);
    // One reference of the object's own and one for each of the two elements.
    EXPECT_EQ(obj.refs, 3u);
    VARIANT item;
    VariantInit(&item);
    item.vt = VT_BSTR;
    item.bstrVal = SysAllocString(u"in a variant");
    ASSERT_EQ(SafeArrayPutElement(v, &i0, &item), S_OK);
    // The array copied the variant together with its string, so clearing item leaves the stored
    // element whole.
    VariantClear(&item);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(u, &copy), S_OK);
    // The copy takes its own references to both elements: 3 + 2 = 5.
    EXPECT_EQ(obj.refs, 5u);
    for (SAFEARRAY* a : {s, u, v, copy}) EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    // Destroying the four arrays gave back the four references they held.
    EXPECT_EQ(obj.refs, 1u);
    EXPECT_EQ(bstr_live_count(), strings);
    EXPECT_EQ(safearray_live_count(), arrays);
}

TEST(ComVariants, CopyDuplicatesWhatTheValueOwnsAndClearFreesIt) {
    long strings = bstr_live_count();
    counted obj;
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_BSTR;
    a.bstrVal = SysAllocString(u"text");
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    // Two different pointers: each variant owns its own string, so clearing a cannot harm b.
    EXPECT_NE(a.bstrVal, b.bstrVal);
    VariantClear(&a);
    a.vt = VT_UNKNOWN;
    a.punkVal = &obj;
    // Writing punkVal directly counts nothing, so the reference that VariantClear will release is
    // added by hand: 2 here, and 3 after the copy.
    obj.AddRef();
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);   // b's string is freed first
    EXPECT_EQ(obj.refs, 3u);
    VariantClear(&a);
    VariantClear(&b);
    EXPECT_EQ(obj.refs, 1u);
    EXPECT_EQ(bstr_live_count(), strings);
    int32_t target = 42;
    a.vt = VT_I4 | VT_BYREF;
    a.byref = &target;
    // Follows the pointer and stores the value itself, so b is a plain VT_I4 that no longer
    // depends on target.
    ASSERT_EQ(VariantCopyInd(&b, &a), S_OK);
    EXPECT_EQ(b.vt, VT_I4);
    EXPECT_EQ(b.lVal, 42);
}

// The variant returned owns a new string; the caller must clear it.
VARIANT text_variant(const char* s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u16(s).c_str());
    return v;
}

// Currency is a 64-bit count of ten-thousandths. 0.00005 is half a unit and goes to the even 0,
// 0.00015 is one and a half and goes to the even 2, and 123.45678 is 1234567.8 units and becomes
// 1234568.
TEST(ComVariants, TextToCurrencyRoundsHalvesToEvenWithinRange) {
    struct row {
        const char* text;
        HRESULT result;
        int64_t count;
    } rows[] = {
        {"123.45678", S_OK, 1234568},       {"0.00005", S_OK, 0},     {"0.00015", S_OK, 2},
        {"-2.5", S_OK, -25000},             {"1e3", S_OK, 10000000},  {"  7  ", S_OK, 70000},
        {"922337203685477.5807", S_OK, INT64_MAX},
        {"-922337203685477.5808", S_OK, INT64_MIN},
        {"922337203685477.5808", DISP_E_OVERFLOW, 0},
        {"abc", DISP_E_TYPEMISMATCH, 0},    {"1,5", DISP_E_TYPEMISMATCH, 0}, {"", DISP_E_TYPEMISMATCH, 0},
        {"NaN", DISP_E_TYPEMISMATCH, 0},
    };
    for (const row& r : rows) {
        VARIANT from = text_variant(r.text), to;
        // The destination has to be a valid variant before the change, because the old value it
        // holds is cleared.
        VariantInit(&to);
        EXPECT_EQ(VariantChangeType(&to, &from, 0, VT_CY), r.result) << r.text;
        if (r.result == S_OK) {
            EXPECT_EQ(to.vt, VT_CY) << r.text;
            EXPECT_EQ(to.cyVal.int64, r.count) << r.text;
        }
        VariantClear(&from);
    }
}

TEST(ComVariants, TextToDecimalKeepsNinetySixBitsAndTwentyEightPlaces) {
    // The value is (hi * 2^64 + lo) / 10^scale, with the sign kept apart. 184467440737095516.16
    // has the digits of 2^64, hence hi 1, lo 0 and scale 2. The largest coefficient is 2^96 - 1,
    // which sets all bits of hi and lo.
    struct row {
        const char* text;
        HRESULT result;
        uint32_t hi;
        uint64_t lo;
        int scale, sign;
    } rows[] = {
        {"-184467440737095516.16", S_OK, 1, 0, 2, DECIMAL_NEG},
        {"1.5", S_OK, 0, 15, 1, 0},
        {"79228162514264337593543950335", S_OK, 0xFFFFFFFFu, ~uint64_t(0), 0, 0},
        {"79228162514264337593543950336", DISP_E_OVERFLOW, 0, 0, 0, 0},
        // 30 places: rounded to 28
        {"0.123456789012345678901234567850", S_OK, 0, 0, 28, 0},
        // more digits than fit: places given up until the coefficient fits
        {"7922816251426433759354395033.56", S_OK, 0, 0, 0, 0},
        {"-0", S_OK, 0, 0, 0, 0},
        {"x", DISP_E_TYPEMISMATCH, 0, 0, 0, 0},
    };
    for (const row& r : rows) {
        VARIANT from = text_variant(r.text), to;
        VariantInit(&to);
        ASSERT_EQ(VariantChangeType(&to, &from, 0, VT_DECIMAL), r.result) << r.text;
        VariantClear(&from);
        // A refused text leaves no decimal to look at.
        if (r.result != S_OK) continue;
        EXPECT_EQ(to.vt, VT_DECIMAL);
        EXPECT_EQ(to.decVal.scale, r.scale) << r.text;
        EXPECT_EQ(to.decVal.sign, r.sign) << r.text;
        // Rows with both words 0 do not state their coefficient; it is checked through the text
        // further down.
        if (r.hi || r.lo) {
            EXPECT_EQ(to.decVal.Hi32, r.hi) << r.text;
            EXPECT_EQ(to.decVal.Lo64, r.lo) << r.text;
        }
        // and back to text: the same number in plain digits
        VARIANT back;
        VariantInit(&back);
        ASSERT_EQ(VariantChangeType(&back, &to, 0, VT_BSTR), S_OK);
        std::string t = narrow(back.bstrVal, SysStringLen(back.bstrVal));
        if (std::string(r.text) == "1.5" || std::string(r.text) == "-184467440737095516.16") EXPECT_EQ(t, r.text);
        // The 28 places kept are followed by 50, exactly half, and the last kept digit 8 is even,
        // so it stays.
        if (std::string(r.text) == "0.123456789012345678901234567850")
            EXPECT_EQ(t, "0.1234567890123456789012345678");
        // With one place kept, the coefficient would round to 79228162514264337593543950336, one
        // more than 96 bits hold. So that place goes too, and .56 rounds the whole number up from
        // 033 to 034.
        if (std::string(r.text) == "7922816251426433759354395033.56") EXPECT_EQ(t, "7922816251426433759354395034");
        // A zero loses its minus sign.
        if (std::string(r.text) == "-0") EXPECT_EQ(t, "0");
        VariantClear(&back);
    }
}

TEST(ComVariants, NumbersChangeWithinTheTargetsRange) {
    // to is initialised without being cleared, so a string left in it from an earlier change must
    // be cleared by the caller first.
    auto change = [](VARIANT from, VARTYPE vt, VARIANT* to) {
        VariantInit(to);
        return VariantChangeType(to, &from, 0, vt);
    };
    VARIANT v, to;
    VariantInit(&v);
    v.vt = VT_R8;
    // The number is rounded before its range is checked: -0.4 becomes 0 and fits an unsigned byte,
    // while 255.5 becomes 256 and does not. Halves go to the even neighbour, so 2.5 gives 2 and
    // 3.5 gives 4. For currency, 1.23456789 is 12345.6789 units, hence 12346.
    struct row {
        double x;
        VARTYPE vt;
        HRESULT result;
        int64_t value;
    } rows[] = {
        {2.5, VT_I4, S_OK, 2},          {3.5, VT_I4, S_OK, 4},          {-2.5, VT_I2, S_OK, -2},
        {32767, VT_I2, S_OK, 32767},    {32768, VT_I2, DISP_E_OVERFLOW, 0},
        {-1, VT_UI4, DISP_E_OVERFLOW, 0}, {4294967295.0, VT_UI4, S_OK, 4294967295LL},
        {-0.4, VT_UI1, S_OK, 0},        {255.5, VT_UI1, DISP_E_OVERFLOW, 0},
        {-129, VT_I1, DISP_E_OVERFLOW, 0}, {1e300, VT_I8, DISP_E_OVERFLOW, 0},
        {1.23456789, VT_CY, S_OK, 12346},
    };
    for (const row& r : rows) {
        v.dblVal = r.x;
        ASSERT_EQ(change(v, r.vt, &to), r.result) << r.x << " to " << r.vt;
        if (r.result != S_OK) continue;
        // The member read must match the target type, or the width or sign would be wrong. VT_I8
        // and VT_I1 have no case of their own because their rows end in overflow.
        int64_t got = r.vt == VT_I4 ? to.lVal : r.vt == VT_I2 ? to.iVal : r.vt == VT_UI4 ? int64_t(to.ulVal)
                      : r.vt == VT_UI1 ? to.bVal : r.vt == VT_CY ? to.cyVal.int64 : to.llVal;
        EXPECT_EQ(got, r.value) << r.x;
    }
    v.vt = VT_BOOL;
    v.boolVal = VARIANT_TRUE;
    ASSERT_EQ(change(v, VT_I4, &to), S_OK);
    // VARIANT_TRUE is -1 in 16 bits, and the change keeps that number instead of making it 1. The
    // other way, a value that is not zero, such as 5, becomes VARIANT_TRUE.
    EXPECT_EQ(to.lVal, -1);
    v.vt = VT_I4;
    v.lVal = 5;
    ASSERT_EQ(change(v, VT_BOOL, &to), S_OK);
    EXPECT_EQ(to.boolVal, VARIANT_TRUE);
    v.vt = VT_R8;
    // A single-precision number ends near 3.4e38.
    v.dblVal = 1e39;
    EXPECT_EQ(change(v, VT_R4, &to), DISP_E_OVERFLOW);
    v.vt = VT_UI8;
    v.ullVal = UINT64_MAX;
    EXPECT_EQ(change(v, VT_I8, &to), DISP_E_OVERFLOW);
    ASSERT_EQ(change(v, VT_BSTR, &to), S_OK);
    // The digits come from the unsigned value; read as signed, the same bits would give -1.
    EXPECT_EQ(narrow(to.bstrVal, SysStringLen(to.bstrVal)), "18446744073709551615");
    VariantClear(&to);
    struct text_row {
        VARIANT v;
        const char* text;
    };
    VARIANT r8, cy, r4;
    VariantInit(&r8), VariantInit(&cy), VariantInit(&r4);
    r8.vt = VT_R8, r8.dblVal = 0.1;
    cy.vt = VT_CY, cy.cyVal.int64 = -123456;
    r4.vt = VT_R4, r4.fltVal = 0.1f;
    // -123456 ten-thousandths print as -12.3456. The float prints as 0.1 and not with the extra
    // digits its value shows once widened to double.
    for (const text_row& r : {text_row{r8, "0.1"}, text_row{cy, "-12.3456"}, text_row{r4, "0.1"}}) {
        ASSERT_EQ(change(r.v, VT_BSTR, &to), S_OK);
        EXPECT_EQ(narrow(to.bstrVal, SysStringLen(to.bstrVal)), r.text);
        VariantClear(&to);
    }
    VARIANT words = text_variant("True");
    EXPECT_EQ(change(words, VT_BOOL, &to), DISP_E_TYPEMISMATCH);
    VariantClear(&words);
}

// ---- activation ----

// {6D1E2F70-3A41-4C5B-9E7D-0123456789AB}: the fixture server's class.
const CLSID fixture_class = {0x6D1E2F70, 0x3A41, 0x4C5B, {0x9E, 0x7D, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
// Differs from the class only in the last digit of its first group, 71 instead of 70.
const IID fixture_iid = {0x6D1E2F71, 0x3A41, 0x4C5B, {0x9E, 0x7D, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};

// A class factory that hands out its member made at each creation, so a test can tell by address
// that an object came from here. It lives as a local of the test, so Release counts down without
// deleting.
struct own_factory final : IClassFactory {
    ULONG refs = 1;
    counted made;
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IClassFactory))
            return *out = nullptr, E_NOINTERFACE;
        // The pointer handed out carries a reference of its own, which the receiver releases.
        AddRef();
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT CreateInstance(IUnknown*, const IID& iid, void** out) override { return made.QueryInterface(iid, out); }
    HRESULT LockServer(int) override { return S_OK; }
};

// Gives each test a registry in a new temporary folder, so classes written by one test are not
// found by another.
struct ComActivation : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = test_support::make_temp_folder("com_layer_test");
        registry_set_folder(dir.c_str());
        registry_set_read_only(false);
    }
    void TearDown() override {
        // Taken down from the top: the layer first, then the registry's hold on the folder, and
        // the folder itself last, when the registry no longer points to it.
        com_layer_reset();
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
    // Writes the unnamed value of a key under HKEY_CLASSES_ROOT, creating the key if needed. A
    // failed ASSERT here leaves just this function, and the test that called it goes on.
    static void set_default(const std::u16string& path, const std::u16string& value) {
        HKEY k = 0;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                                  nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the closing zero: 15 characters give 16 * 2 = 32.
        ASSERT_EQ(RegSetValueExW(k, u"", 0, REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()),
                                 DWORD((value.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
};

TEST_F(ComActivation, ClassesRegisteredByThisProcessComeFirstAndGoWhenRevoked) {
    GUID clsid;
    ASSERT_EQ(UuidCreate(&clsid), S_OK);
    own_factory f;
    uint32_t cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(clsid, &f, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    IUnknown* made = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&made)), S_OK);
    EXPECT_EQ(made, &f.made);
    made->Release();
    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
    // Registration, lookup and revocation have given back all the references they took.
    EXPECT_EQ(f.refs, 1u);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&made)),
              REGDB_E_CLASSNOTREG);
    // made still held the earlier object's address, so the null shows that a failed activation
    // clears the result.
    EXPECT_EQ(made, nullptr);
    // A cookie is good for one revocation.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
}

TEST_F(ComActivation, InProcessServersLoadFromTheRegistryAndOtherProgramsAreNotStarted) {
    const std::u16string key = u"CLSID\\{6D1E2F70-3A41-4C5B-9E7D-0123456789AB}";
    ASSERT_TRUE(com_fixture_server::register_class(u"{6D1E2F70-3A41-4C5B-9E7D-0123456789AB}"));
    set_default(u"Fixture.Total.1\\CLSID", u"{6D1E2F70-3A41-4C5B-9E7D-0123456789AB}");
    set_default(u"Fixture.Total\\CurVer", u"Fixture.Total.1");
    set_default(key + u"\\ProgID", u"Fixture.Total.1");
    CLSID c;
    // Fixture.Total has no CLSID key here. The name is followed through CurVer to Fixture.Total.1,
    // and the class id is read there.
    ASSERT_EQ(CLSIDFromString(u"Fixture.Total", &c), S_OK);
    EXPECT_TRUE(IsEqualGUID(c, fixture_class));
    EXPECT_EQ(CLSIDFromString(u"No.Such.Class", &c), CO_E_CLASSSTRING);
    OLECHAR* progid = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(fixture_class, &progid), S_OK);
    EXPECT_EQ(std::u16string(progid), u"Fixture.Total.1");
    // The text is allocated for the caller, who frees it.
    CoTaskMemFree(progid);
    running_total* t = nullptr;
    ASSERT_EQ(CoCreateInstance(fixture_class, nullptr, CLSCTX_INPROC_SERVER, fixture_iid,
                               reinterpret_cast<void**>(&t)),
              S_OK);
    EXPECT_EQ(t->Add(2), 2);
    EXPECT_EQ(t->Add(40), 42);
    // Activation kept no reference to the object, so the caller's Release is the last.
    EXPECT_EQ(t->Release(), 0u);
    IUnknown* u = nullptr;
    // The class is found and loaded, but its object lacks this interface; that is a different
    // result from a class that is not registered.
    EXPECT_EQ(CoCreateInstance(fixture_class, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&u)),
              E_NOINTERFACE);

    // Newly made ids, so the keys written below are the sole entries for these two classes.
    GUID missing, elsewhere;
    UuidCreate(&missing);
    UuidCreate(&elsewhere);
    OLECHAR text[39];
    StringFromGUID2(missing, text, 39);
    set_default(u"CLSID\\" + std::u16string(text) + u"\\InprocServer32", u"/nonexistent/server.so");
    EXPECT_EQ(CoGetClassObject(missing, CLSCTX_ALL, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&u)),
              CO_E_DLLNOTFOUND);
    StringFromGUID2(elsewhere, text, 39);
    set_default(u"CLSID\\" + std::u16string(text) + u"\\LocalServer32", u"/usr/bin/some-server");
    EXPECT_EQ(CoGetClassObject(elsewhere, CLSCTX_ALL, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&u)),
              CO_E_SERVER_EXEC_FAILURE);
    // When an in-process server is all that is asked for, the LocalServer32 key does not count,
    // and the class is as good as unregistered.
    EXPECT_EQ(CoGetClassObject(elsewhere, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&u)),
              REGDB_E_CLASSNOTREG);
}

TEST_F(ComActivation, RunningObjectsAndClassMonikers) {
    GUID clsid;
    UuidCreate(&clsid);
    IUnknown* got = nullptr;
    EXPECT_EQ(GetActiveObject(clsid, nullptr, &got), MK_E_UNAVAILABLE);
    counted obj;
    uint32_t cookie = 0;
    ASSERT_EQ(RegisterActiveObject(&obj, clsid, 0, &cookie), S_OK);
    ASSERT_EQ(GetActiveObject(clsid, nullptr, &got), S_OK);
    EXPECT_EQ(got, &obj);
    // GetActiveObject added a reference for the caller. The table's own goes with the revocation,
    // which leaves obj with its first.
    got->Release();
    ASSERT_EQ(RevokeActiveObject(cookie, nullptr), S_OK);
    EXPECT_EQ(obj.refs, 1u);
    EXPECT_EQ(GetActiveObject(clsid, nullptr, &got), MK_E_UNAVAILABLE);

    own_factory f;
    ASSERT_EQ(CoRegisterClassObject(clsid, &f, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    OLECHAR braced[39];
    StringFromGUID2(clsid, braced, 39);
    // The name carries the id without braces, so 36 characters are taken from behind the opening
    // one. With the prefix and the final colon that makes 6 + 36 + 1 = 43, the count expected in
    // eaten.
    std::u16string name = u"clsid:" + std::u16string(braced + 1, 36) + u":";
    IBindCtx* bind = nullptr;
    ASSERT_EQ(CreateBindCtx(0, &bind), S_OK);
    IMoniker* m = nullptr;
    ULONG eaten = 0;
    ASSERT_EQ(MkParseDisplayName(bind, name.c_str(), &eaten, &m), S_OK);
    EXPECT_EQ(eaten, name.size());
    OLECHAR* display = nullptr;
    ASSERT_EQ(m->GetDisplayName(bind, nullptr, &display), S_OK);
    EXPECT_EQ(std::u16string(display), name);
    CoTaskMemFree(display);
    ASSERT_EQ(BindMoniker(m, 0, IID_IUnknown, reinterpret_cast<void**>(&got)), S_OK);
    // Binding yields the object that the registered factory creates, not the factory itself.
    EXPECT_EQ(got, &f.made);
    got->Release();
    m->Release();
    // Another scheme, no id, an id too short, and text after the closing colon.
    for (const char* bad : {"file:/tmp/x.doc", "clsid:", "clsid:1234", "clsid:6D1E2F70-3A41-4C5B-9E7D-0123456789AB:x"})
        EXPECT_EQ(MkParseDisplayName(bind, u16(bad).c_str(), &eaten, &m), MK_E_SYNTAX) << bad;
    bind->Release();
}

}  // namespace

}  // namespace com_layer_test
