// Arrays going out to COM: each requested type's checks and ranges, the type
// chosen for VT_VARIANT, SAFEARRAYs of every writer with their shapes, strings
// of characters of any width, and what a conversion leaves to be freed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../../com/variant_convert.h"
#include "../../com/vt_names.h"
#include "structural.h"
#include "test_support.h"

void ibeam_settings_install();

namespace com_outgoing_test {

namespace {

using test_support::fresh_workspace;
using test_support::signalled_dropping_temps;

// An empty list gives a zero-length vector, still of 32-bit integers; the VT_NULL and string tests
// rely on telling that from empty text.
pocket* ints(std::initializer_list<int32_t> xs) {
    pocket* p = pocket_alloc(ET_INT32, 1, xs.size());
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (int32_t x : xs) *d++ = x;
    return p;
}
// The numbers stay doubles even when whole, so {1, 0, 1} makes the conversion itself decide
// whether a floating value fits an integer or boolean type.
pocket* floats(std::initializer_list<double> xs) {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, xs.size());
    double* d = static_cast<double*>(pocket_data(p));
    for (double x : xs) *d++ = x;
    return p;
}
pocket* typed_scalar(unsigned type, const void* bytes) {
    pocket* p = pocket_alloc(type, 0, 1);
    memcpy(pocket_data(p), bytes, element_type_table[type].bytes);
    return p;
}
// The elements are copied in row-major order and data must hold rows * cols of them: in a 2 by 3
// matrix, row 1 column 2 comes from data[1 * 3 + 2].
pocket* matrix(unsigned type, uint64_t rows, uint64_t cols, const void* data) {
    pocket* p = pocket_alloc_matrix(type, rows, cols);
    memcpy(pocket_data(p), data, rows * cols * element_type_table[type].bytes);
    return p;
}

// Runs one conversion at a time. convert() leaves its result in out for the test to inspect, and a
// test that gets a string or SAFEARRAY there has to clear it before converting again.
struct ComOutgoing : ::testing::Test {
    void SetUp() override {
        fresh_workspace();
        ibeam_settings_install();
    }
    temps_node in;
    VARIANT out;
    // converts p (taken over) as vt; the error number, 0 on success
    uint32_t convert(pocket* p, uint32_t vt) {
        // The array sits in a temps node while it is converted, and the conversion gets the
        // address of that slot; what the slot holds afterwards is what is released. Callers
        // therefore must not use or release p again.
        temps_push(&in, p);
        // This forgets the previous result without freeing it, which is why the tests call
        // variant_clear_converted between conversions that allocate.
        memset(&out, 0, sizeof out);
        // The requested type travels in out.vt, since variant_from_array has no parameter for it;
        // on return the same field tells the type that was produced.
        out.vt = VARTYPE(vt);
        // the whole error path, so the conversion's own traps take part
        temps_node* mark = g_temps_head;
        // Cleared first, so that a number read after a trap cannot be left over from an earlier
        // conversion.
        last_signalled_error = 0;
        int code = test_support::dispatched([&] { variant_from_array(&in.pocket, &out, nullptr, 0); });
        uint32_t e = code ? last_signalled_error : 0;
        // A trap can leave nodes of the conversion on the temps list. The mark was taken after the
        // push, so restoring it puts the input node back on top for the pop below.
        g_temps_head = mark;
        temps_pop(&in);
        release_slot(&in.pocket);
        return e;
    }
    // back through the reading side
    pocket* back() {
        // The node is popped without releasing its slot, so the reference goes to the caller, who
        // must release it. out is left as it was and still needs its own clearing.
        temps_node t;
        temps_push(&t, nullptr);
        variant_to_array(&t.pocket, &out, nullptr, 0, 0, 0);
        temps_pop(&t);
        return as_pocket(t.pocket);
    }
};

TEST_F(ComOutgoing, ScalarTypesCheckTheirRanges) {
    struct row {
        // A plain function pointer, so a row's array is made only when the loop reaches it, and
        // convert() then takes it over.
        pocket* (*make)();
        uint32_t vt;
        uint32_t error;
        // The expected payload as an integer. True is 0xFFFF in a VT_BOOL. Currency counts
        // ten-thousandths, so 12.3456 becomes 123456, while two integers are its high and low
        // halves: {1, 0} is 1 << 32. Three numbers under 0x100 are packed with the first in the
        // lowest byte: 0 + (128 << 8) + (255 << 16) = 0xFF8000.
        int64_t bits;
    } rows[] = {
        {[] { return scalar_int_array(32767); }, VT_I2, 0, 32767},
        {[] { return scalar_int_array(32768); }, VT_I2, ERR_DOMAIN, 0},
        {[] { return scalar_int_array(-129); }, VT_I1, ERR_DOMAIN, 0},
        {[] { return scalar_int_array(-128); }, VT_I1, 0, -128},
        {[] { return scalar_int_array(255); }, VT_UI1, 0, 255},
        {[] { return scalar_int_array(65536); }, VT_UI2, ERR_DOMAIN, 0},
        {[] { return scalar_int_array(2); }, VT_BOOL, ERR_DOMAIN, 0},
        {[] { return scalar_int_array(1); }, VT_BOOL, 0, 0xFFFF},
        {[] { return narrow_string_array("A"); }, VT_I4, 0, 65},
        {[] { return ints({1, 2}); }, VT_I4, ERR_LENGTH, 0},
        {[] { return ints({1, 0}); }, VT_CY, 0, int64_t(1) << 32},
        {[] { return ints({1, -1}); }, VT_CY, ERR_DOMAIN, 0},
        {[] { return floats({12.3456}); }, VT_CY, 0, 123456},
        {[] { return floats({1e30}); }, VT_CY, ERR_DOMAIN, 0},
        {[] { return ints({1, 2}); }, VT_I8, ERR_LENGTH, 0},
        {[] { return ints({1, 2}); }, VT_DECIMAL, ERR_LENGTH, 0},
        {[] { return scalar_int_array(5); }, 0x101, 0, 5},
        {[] { return ints({0, 128, 255}); }, 0x100, 0, 0xFF8000},
        {[] { return scalar_int_array(1234567); }, VT_DISPATCH, ERR_DOMAIN, 0},   // a number is no address
        {[] { return scalar_int_array(1); }, VT_ERROR, ERR_DOMAIN, 0},
        {[] { return scalar_int_array(1); }, 0x103, ERR_DOMAIN, 0},
        {[] { return scalar_int_array(1); }, 0x1FF, ERR_DOMAIN, 0},
    };
    for (const row& r : rows) {
        ASSERT_EQ(convert(r.make(), r.vt), r.error) << std::hex << r.vt;
        if (r.error) continue;
        int64_t bits = 0;
        // The width follows the type the conversion left, not the one requested. Only that many
        // bytes are copied over a zeroed integer, so stray bytes of the union cannot enter the
        // comparison.
        unsigned size = (out.vt == VT_I2 || out.vt == VT_UI2 || out.vt == VT_BOOL) ? 2
                        : (out.vt == VT_I1 || out.vt == VT_UI1) ? 1 : (out.vt == VT_CY || out.vt == VT_I8) ? 8 : 4;
        memcpy(&bits, &out.llVal, size);
        // One copied byte carries no sign: -128 is 0x80 and would compare as 128, so the signed
        // member is read instead.
        if (out.vt == VT_I1) bits = out.cVal;
        EXPECT_EQ(bits, r.bits) << std::hex << r.vt;
    }
}

TEST_F(ComOutgoing, DatesAreCheckedAndReadBack) {
    // The seven numbers are year, month, day, hour, minute, second and millisecond. 29 February
    // 2000 is a real leap day, and noon gives the half day checked below.
    ASSERT_EQ(convert(ints({2000, 2, 29, 12, 0, 0, 0}), VT_DATE), 0u);
    EXPECT_EQ(out.vt, VT_DATE);
    EXPECT_EQ(out.date - std::floor(out.date), 0.5);
    int32_t f[7];
    ASSERT_TRUE(ole_date_fields(out.date, f));
    EXPECT_EQ(f[0] * 10000 + f[1] * 100 + f[2], 20000229);
    ASSERT_EQ(convert(ints({2001, 2, 31, 0, 0, 0, 0}), VT_DATE), 0u);   // the day is not checked against the month
    ASSERT_TRUE(ole_date_fields(out.date, f));
    // February 2001 has 28 days, so day 31 runs three days over, into 3 March.
    EXPECT_EQ(f[0] * 10000 + f[1] * 100 + f[2], 20010303);
    ASSERT_EQ(convert(ints({1899, 12, 29, 18, 0, 0, 0}), VT_DATE), 0u);   // before day 0 the time counts away from zero
    // 29 December 1899 is day -1 and 18:00 is three quarters of a day. The fraction adds to the
    // magnitude, giving -1.75 and not -0.25.
    EXPECT_EQ(out.date, -1.75);
    ASSERT_TRUE(ole_date_fields(out.date, f));
    // Day and hour folded into one number: 29 * 100 + 18. It shows the reading side undoes the
    // negative-day rule too.
    EXPECT_EQ(f[2] * 100 + f[3], 2918);
    // From here each input breaks one rule: month 13, hour 24, the year 1599, and six fields where
    // seven are needed.
    EXPECT_EQ(convert(ints({2000, 13, 1, 0, 0, 0, 0}), VT_DATE), uint32_t(ERR_DOMAIN));
    EXPECT_EQ(convert(ints({2000, 1, 1, 24, 0, 0, 0}), VT_DATE), uint32_t(ERR_DOMAIN));
    EXPECT_EQ(convert(ints({1599, 12, 31, 0, 0, 0, 0}), VT_DATE), uint32_t(ERR_DOMAIN));
    EXPECT_EQ(convert(ints({2000, 1, 1, 0, 0, 0}), VT_DATE), uint32_t(ERR_LENGTH));
    // Both rows would be valid dates by themselves, so the rank is the one thing left to refuse.
    int32_t m[14] = {2000, 1, 1, 0, 0, 0, 0, 2000, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(convert(matrix(ET_INT32, 2, 7, m), VT_DATE), uint32_t(ERR_RANK));
}

TEST_F(ComOutgoing, VariantChoosesTheTypeFromTheArray) {
    ASSERT_EQ(convert(float_scalar(3.5), VT_VARIANT), 0u);
    EXPECT_EQ(out.vt, VT_R8);
    ASSERT_EQ(convert(scalar_int_array(3), VT_VARIANT), 0u);
    EXPECT_EQ(out.vt, VT_I4);
    ASSERT_EQ(convert(narrow_string_array("abc"), VT_VARIANT), 0u);
    EXPECT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(out.bstrVal), 3u);
    variant_clear_converted(&out, 1);
    // A character vector becomes a string, but a character matrix would lose its shape that way,
    // so it goes out as an array of bytes.
    const char cells[4] = {'a', 'b', 'c', 'd'};
    ASSERT_EQ(convert(matrix(ET_WCHAR8, 2, 2, cells), VT_VARIANT), 0u);
    EXPECT_EQ(out.vt, VT_ARRAY | VT_UI1);
    variant_clear_converted(&out, 1);
    ASSERT_EQ(convert(ints({1, 2, 3}), VT_VARIANT), 0u);
    EXPECT_EQ(out.vt, VT_ARRAY | VT_I4);   // 32-bit integers as they are held
    variant_clear_converted(&out, 1);
    // With nothing but texts inside, the nested array becomes an array of strings; one numeric
    // item, as in the next case, turns the element type into VT_VARIANT.
    ASSERT_EQ(convert(test_support::nest({narrow_string_array("ab"), narrow_string_array("cde")}), VT_VARIANT), 0u);
    EXPECT_EQ(out.vt, VT_ARRAY | VT_BSTR);
    variant_clear_converted(&out, 1);
    ASSERT_EQ(convert(test_support::nest({narrow_string_array("ab"), ints({7, 8})}), VT_VARIANT), 0u);
    EXPECT_EQ(out.vt, VT_ARRAY | VT_VARIANT);
    pocket* b = back();
    EXPECT_EQ(test_support::count(b), 2u);
    test_support::release(b);
    variant_clear_converted(&out, 1);
    double z[4] = {1, 0, 2, 0};
    EXPECT_EQ(convert(matrix(ET_CMPX, 1, 1, z), VT_VARIANT), uint32_t(ERR_LIMIT));
    // 1 << 40 does not fit in 32 bits. Like the complex number above, it is refused with ERR_LIMIT
    // and not with the range error ERR_DOMAIN.
    int64_t big[2] = {int64_t(1) << 40, 1};
    EXPECT_EQ(convert(matrix(ET_INT64, 1, 2, big), VT_VARIANT), uint32_t(ERR_LIMIT));
    // convert() releases what it is given, so the shared constant needs an extra reference to
    // outlive the call.
    ASSERT_EQ(convert(add_ref(shared_constant(8)), VT_VARIANT), 0u);
    EXPECT_EQ(out.vt, VT_NULL);
    ASSERT_EQ(convert(ints({}), VT_NULL), 0u);
    EXPECT_EQ(out.vt, VT_NULL);
    EXPECT_EQ(convert(ints({1, 2}), VT_NULL), uint32_t(ERR_DOMAIN));
}

TEST_F(ComOutgoing, ByReferenceResultsPointAtTheConversionsOwnValue) {
    ASSERT_EQ(convert(scalar_int_array(42), VT_I4 | VT_BYREF), 0u);
    EXPECT_EQ(out.vt, VT_I4 | VT_BYREF);
    // The caller gets a pointer to storage the conversion holds, so the value is read before the
    // next convert() and nothing is freed here.
    EXPECT_EQ(*static_cast<int32_t*>(out.byref), 42);
    ASSERT_EQ(convert(floats({1.25}), VT_DECIMAL | VT_BYREF), 0u);
    const DECIMAL* d = static_cast<const DECIMAL*>(out.byref);
    // A decimal is an integer with a count of decimal places: 1.25 is held as 125 with scale 2.
    EXPECT_EQ(d->Lo64, 125u);
    EXPECT_EQ(d->scale, 2);
}

TEST_F(ComOutgoing, SafeArraysKeepShapeAndCheckEveryElement) {
    int32_t m[6] = {11, 12, 13, 21, 22, 23};
    ASSERT_EQ(convert(matrix(ET_INT32, 2, 3, m), VT_ARRAY | VT_I4), 0u);
    SAFEARRAY* a = out.parray;
    ASSERT_EQ(SafeArrayGetDim(a), 2u);
    // Row index first, then column, both from a lower bound of 0: {1, 2} reaches m[1 * 3 + 2],
    // which is 23.
    int32_t at[2] = {1, 2}, v = 0;
    ASSERT_EQ(SafeArrayGetElement(a, at, &v), S_OK);
    EXPECT_EQ(v, 23);
    pocket* b = back();
    EXPECT_EQ(test_support::shape(b), (std::vector<uint64_t>{2, 3}));
    EXPECT_EQ(test_support::values(b), test_support::V({11, 12, 13, 21, 22, 23}));
    test_support::release(b);
    variant_clear_converted(&out, 1);
    // Taken after the matrix has been cleared, so the count at the end of the table must come back
    // to exactly this number.
    long arrays = safearray_live_count();
    struct row {
        pocket* (*make)();
        uint32_t vt;
        // A value is refused when the element type cannot hold it exactly: 0.5 survives as a
        // 32-bit float but 0.1 does not, 300 is too big for a byte, 2 is no boolean, and 1.5 is no
        // integer.
        uint32_t error;
    } rows[] = {
        {[] { return floats({0.1}); }, VT_R4, ERR_DOMAIN},
        {[] { return floats({0.5}); }, VT_R4, 0},
        {[] { return narrow_string_array("hi"); }, VT_UI1, 0},
        {[] { return ints({1, 300}); }, VT_UI1, ERR_DOMAIN},
        {[] {
             // One 16-bit character whose code is above 255, so it has no single-byte form
             // although "hi" is accepted.
             pocket* p = pocket_alloc(ET_WCHAR16, 1, 1);
             static_cast<uint16_t*>(pocket_data(p))[0] = 0x65E5;
             return p;
         }, VT_UI1, ERR_DOMAIN},
        {[] { return floats({1, 0, 1}); }, VT_BOOL, 0},
        {[] { return floats({1, 2}); }, VT_BOOL, ERR_DOMAIN},
        {[] { return floats({1.5}); }, VT_I4, ERR_DOMAIN},
        {[] { return floats({70000}); }, VT_I2, ERR_DOMAIN},
        {[] { return narrow_string_array("ab"); }, VT_BSTR, ERR_DOMAIN},   // strings come from nested arrays only
        {[] { return floats({1.5, 2}); }, VT_CY, 0},
        {[] { return floats({1.5}); }, VT_DATE, ERR_DOMAIN},
        {[] { return floats({1.5}); }, VT_RECORD, ERR_LIMIT},   // no SAFEARRAY holds records
    };
    for (const row& r : rows) {
        // A refused row is not cleared by the test. Anything the conversion had already built must
        // be destroyed on its own error path, which the live count after the loop checks.
        EXPECT_EQ(convert(r.make(), VT_ARRAY | r.vt), r.error) << std::hex << r.vt;
        if (!r.error) variant_clear_converted(&out, 1);
    }
    EXPECT_EQ(safearray_live_count(), arrays);   // the refused ones were destroyed
    // an 8-bit ¯1 arrives as -1 whatever the wider type
    int8_t minus = -1;
    for (uint32_t vt : {uint32_t(VT_I4), uint32_t(VT_R8), uint32_t(VT_VARIANT)}) {
        pocket* p = pocket_alloc(ET_INT8, 1, 1);
        // The byte is 0xFF; widened without its sign it would read back as 255.
        memcpy(pocket_data(p), &minus, 1);
        ASSERT_EQ(convert(p, VT_ARRAY | vt), 0u) << vt;
        pocket* r = back();
        EXPECT_EQ(test_support::values(r), test_support::V({-1})) << vt;
        test_support::release(r);
        variant_clear_converted(&out, 1);
    }
}

TEST_F(ComOutgoing, StringsFromCharactersAndSmallNumbers) {
    // Returns the error number, 0 on success, and fills s only on success. After a refusal s still
    // holds the earlier text.
    auto text = [&](pocket* p, std::u16string* s) {
        temps_node t;
        temps_push(&t, p);
        BSTR b = nullptr;
        uint32_t e = signalled_dropping_temps([&] { b = ocx_prop_from_array(as_pocket(t.pocket)); });
        // Takes the node off through its own link, so the list is right whether the call returned
        // or trapped.
        g_temps_head = t.link;
        release_slot(&t.pocket);
        // The text is copied by its stored length before the BSTR is freed, because s outlives it.
        if (!e) s->assign(b, SysStringLen(b)), SysFreeString(b);
        return e;
    };
    long strings = bstr_live_count();
    std::u16string s;
    EXPECT_EQ(text(ints({65, 66, 67}), &s), 0u);
    EXPECT_EQ(s, u"ABC");
    // Empty text gives an empty string, but the empty numeric vector below is refused: the element
    // type decides, not the count.
    EXPECT_EQ(text(narrow_string_array(""), &s), 0u);
    EXPECT_EQ(s, u"");
    EXPECT_EQ(text(ints({}), &s), uint32_t(ERR_DOMAIN));
    EXPECT_EQ(text(float_scalar(1.5), &s), uint32_t(ERR_DOMAIN));
    // A number must fit one 16-bit unit, so 70000 is refused. The character 0x1D400 further down
    // is larger still, yet accepted, because characters may be split in two.
    EXPECT_EQ(text(ints({65, 70000}), &s), uint32_t(ERR_DOMAIN));
    pocket* wide = pocket_alloc(ET_WCHAR32, 1, 2);
    static_cast<uint32_t*>(pocket_data(wide))[0] = 0x1D400;
    static_cast<uint32_t*>(pocket_data(wide))[1] = 'x';
    EXPECT_EQ(text(wide, &s), 0u);
    // 0x1D400 less 0x10000 is 0xD400, whose upper and lower ten bits give the units 0xD835 and
    // 0xDC00; with the x the string has three units.
    EXPECT_EQ(s, u"\U0001D400x");   // a pair, not the low 16 bits
    EXPECT_EQ(bstr_live_count(), strings);
}

}  // namespace

}  // namespace com_outgoing_test
