// Values from COM into arrays: VARIANT type names both ways, the calendar of
// OLE dates (every day from 1 January 1600 its own number), one VARIANT of
// each row of the conversion table with the substitutes of I-beam 2041, and
// SAFEARRAYs keeping their shape and positions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../../com/variant_convert.h"
#include "../../com/vt_names.h"
#include "structural.h"
#include "test_support.h"

void ibeam_settings_install();

namespace com_convert_test {

namespace {

using test_support::fresh_workspace;
using test_support::signalled_dropping_temps;

// Elements as numbers, characters of every width as their codes.
std::vector<double> values(pocket* p) {
    // Only the two wide character types are read here. A 16-bit element counts as one code unit,
    // so a surrogate pair gives two numbers.
    unsigned t = pocket_type(p);
    if (t != ET_WCHAR16 && t != ET_WCHAR32) return test_support::values(p);
    std::vector<double> out;
    for (uint64_t i = 0; i < test_support::count(p); i++)
        out.push_back(t == ET_WCHAR16 ? static_cast<const uint16_t*>(pocket_data(p))[i]
                                      : static_cast<const uint32_t*>(pocket_data(p))[i]);
    return out;
}

// Keeps the low byte of each character, which is enough for the ASCII type names and lets a
// failure print readable text.
std::string narrow(const char16_t* s) {
    std::string r;
    for (; *s; s++) r += char(*s);
    return r;
}

TEST(ComTypeNames, NamesReadBothWays) {
    EXPECT_EQ(narrow(vt_name(0)), "VT_EMPTY");
    EXPECT_EQ(narrow(vt_name(0x106)), "VT_UNSUPPORTED");
    EXPECT_EQ(narrow(vt_name(26)), "VT_PNTR");
    // The flags are added to the base code: 0x2000 for an array plus 0x11 for VT_UI1. In 0x6003
    // the pointer flag 0x4000 is named first, then the array, then type 3.
    EXPECT_EQ(narrow(vt_full_name(0x2011)), "VT_ARRAY of VT_UI1");
    EXPECT_EQ(narrow(vt_full_name(0x6003)), "VT_PTR to VT_ARRAY of VT_I4");
    EXPECT_EQ(narrow(vt_full_name(0x1003)), "VT_VECTOR of VT_I4");
    // Case is ignored, and the joining words "of" and "to" add nothing to the code.
    EXPECT_EQ(vt_parse_type_text(0, u"vt_array OF Vt_Ui1", nullptr), 0x2011);
    EXPECT_EQ(vt_parse_type_text(0, u"VT_PTR to VT_ARRAY of VT_I4", nullptr), 0x6003);
    // One unknown word spoils the whole text, even after a valid type.
    EXPECT_EQ(vt_parse_type_text(0, u"VT_I4 NoSuchType", nullptr), -1);
    // A joining word gives 0, which keeps it apart from the -1 of an unknown word.
    EXPECT_EQ(vt_code_of_name(u"of", 2), 0);
    EXPECT_EQ(vt_code_of_name(u"VT_BYTE", 7), 0x109);
    // The length is passed and the whole name must match: six characters of VT_BYTE are not
    // enough.
    EXPECT_EQ(vt_code_of_name(u"VT_BYT", 6), -1);
    // the whole table: 53 types and the two joining words
    EXPECT_EQ(vt_names_count, 55);
    int offered = 0;
    for (int i = 0; i < vt_names_count; i++) {
        offered += vt_names[i].offer & 1;
        // Looking up each name must give its own row's code, so a name entered twice with
        // different codes would fail here.
        EXPECT_EQ(vt_code_of_name(vt_names[i].name, uint32_t(std::char_traits<char16_t>::length(vt_names[i].name))),
                  int32_t(vt_names[i].code))
            << narrow(vt_names[i].name);
    }
    EXPECT_EQ(offered, 19);
    // The codes from 0x100 up that have a real type behind them are turned into it, 0x109 into
    // VT_UI1 and 0x10A into VT_BSTR; a real code such as 3 comes back unchanged.
    EXPECT_EQ(vt_real_of_pseudo(0x109), 0x11u);
    EXPECT_EQ(vt_real_of_pseudo(0x10A), 8u);
    EXPECT_EQ(vt_real_of_pseudo(3), 3u);
    IID unknown_iid;
    // A newly made identifier has no registered name, so the answer falls back to the braced text:
    // 38 characters and the closing null fill the buffer of 39.
    UuidCreate(&unknown_iid);
    char16_t braced[39];
    StringFromGUID2(unknown_iid, braced, 39);
    EXPECT_EQ(std::u16string(interface_name_of_iid(unknown_iid)), std::u16string(braced));
}

TEST(ComTypeNames, NamesOfferedToTheExportPage) {
    fresh_workspace();
    pocket* v = vt_names_vector(2);
    ASSERT_EQ(test_support::count(v), 2u);
    EXPECT_EQ(test_support::count(test_support::item(v, 0)), 0u);
    EXPECT_EQ(values(test_support::item(v, 1)).size(), 8u);   // VT_ARRAY
    test_support::release(v);
    v = vt_names_vector(1);
    // The same 19 as the rows with offer bit 1 counted in NamesReadBothWays; both change together
    // when a row is offered or withdrawn.
    EXPECT_EQ(test_support::count(v), 19u);
    test_support::release(v);
}

TEST(ComDates, EveryDayFrom1600HasItsOwnNumber) {
    int32_t y, m0, d;
    // The two functions count from different days. date_to_day_number has 1 January 1900 as 1,
    // while day_number_to_date has 1 March 1600 as 0, so callers add 109512 in between. Months
    // come back from 0, so 31 December 1899 reads as 18991131.
    day_number_to_date(109512, &y, &m0, &d);
    EXPECT_EQ(y * 10000 + m0 * 100 + d, 18991131);
    int64_t n = 0;
    ASSERT_TRUE(date_to_day_number(1900, 1, 1, &n));
    EXPECT_EQ(n, 1);
    ASSERT_TRUE(date_to_day_number(2000, 2, 29, &n));
    day_number_to_date(n + 109512, &y, &m0, &d);
    // February is month 1 here, hence 0129 for the 29th of February.
    EXPECT_EQ(y * 10000 + m0 * 100 + d, 20000129);
    // The last days before 1600 are refused, which is the lower limit of the range.
    EXPECT_FALSE(date_to_day_number(1599, 12, 31, &n));
    EXPECT_FALSE(date_to_day_number(1599, 12, 30, &n));
    // every day from 1 January 1600 to the end of 2100 reads back, one number apart
    ASSERT_TRUE(date_to_day_number(1600, 1, 1, &n));
    // Starting one below lets the first day pass the same one-apart check as the others.
    int64_t previous = n - 1;
    // valid_date ends each month's day loop, so it also supplies the month lengths: a February cut
    // short in a leap year would show as a gap at 1 March. The assertions stop at the first wrong
    // day out of some 183,000.
    for (int32_t year = 1600; year <= 2100; year++)
        for (int32_t month = 1; month <= 12; month++)
            for (int32_t day = 1; valid_date(year, month, day); day++) {
                ASSERT_TRUE(date_to_day_number(year, month, day, &n)) << year << "-" << month << "-" << day;
                ASSERT_EQ(n, previous + 1) << year << "-" << month << "-" << day;
                previous = n;
                // 1 January 1600 is -109572, which the shift turns into -60, so this also covers
                // numbers below 0.
                day_number_to_date(n + 109512, &y, &m0, &d);
                ASSERT_EQ(y * 10000 + (m0 + 1) * 100 + d, year * 10000 + month * 100 + day);
            }
    // 1900 is divisible by 100 but not by 400 and has no leap day; 2000 has one.
    EXPECT_FALSE(valid_date(1900, 2, 29));
    EXPECT_TRUE(valid_date(2000, 2, 29));
    EXPECT_FALSE(valid_date(2001, 13, 1));
    // local midnight of a day and back
    ASSERT_TRUE(date_to_day_number(2024, 7, 4, &n));
    EXPECT_EQ(time_to_day_number(day_number_to_time(n)), n);
}

TEST(ComDates, OleDatesToFields) {
    // OLE dates have 30 December 1899 as 0, one day earlier than date_to_day_number. In a negative
    // date the fraction still runs forward from midnight: -1.5 is noon on the 29th. Times go to
    // whole seconds: 0.999999999 rounds up into the next day, while 0.9999 is 86391.36 seconds and
    // gives 23:59:51. The first date accepted is -109571, 1 January 1600.
    struct row {
        double date;
        bool ok;
        int32_t f[7];
    } rows[] = {
        {0.5, true, {1899, 12, 30, 12, 0, 0, 0}},
        {2.75, true, {1900, 1, 1, 18, 0, 0, 0}},
        {-1.5, true, {1899, 12, 29, 12, 0, 0, 0}},
        {0.999999999, true, {1899, 12, 31, 0, 0, 0, 0}},
        {0.9999, true, {1899, 12, 30, 23, 59, 51, 0}},
        {-109571.0, true, {1600, 1, 1, 0, 0, 0, 0}},
        {-109572.0, false, {}},
        {-109511.0, true, {1600, 3, 1, 0, 0, 0, 0}},
        {-109512.0, true, {1600, 2, 29, 0, 0, 0, 0}},
        {1e12, false, {}},
    };
    for (const row& r : rows) {
        int32_t f[7];
        ASSERT_EQ(ole_date_fields(r.date, f), r.ok) << r.date;
        // The fields are compared only when the date is accepted; a refused row promises nothing
        // about them.
        if (r.ok)
            for (int i = 0; i < 7; i++) EXPECT_EQ(f[i], r.f[i]) << r.date << " field " << i;
    }
}

// ---- VARIANT to array ----

struct ComVariantToArray : ::testing::Test {
    void SetUp() override {
        fresh_workspace();
        ibeam_settings_install();
    }
    // Owns the last result. convert releases it before the next one and TearDown releases the
    // final one, so a pocket from result() is good only until the next convert.
    word out = 0;
    temps_node hold;
    // converts v; the error number, 0 on success (the result in out)
    uint32_t convert(const VARIANT& v) {
        release_slot(&out);
        // variant_to_array writes into the slot of hold, which is already on the temps chain, so a
        // half-made result can be found when an error is signalled.
        temps_push(&hold, nullptr);
        uint32_t e = signalled_dropping_temps([&] { variant_to_array(&hold.pocket, &v, nullptr, 0, 0, 0); });
        // The head is set back directly instead of popping, which works whether hold is still on
        // the chain or the error has already dropped it.
        g_temps_head = hold.link;
        out = e ? 0 : hold.pocket;
        return e;
    }
    pocket* result() { return as_pocket(out); }
    std::string decimal_text() {
        EXPECT_EQ(pocket_type(result()), unsigned(ET_DECF_DPD));
        // Compares the decimal as text, so a value that went through a double and lost digits
        // would show.
        char b[64];
        return dq_to_string(*static_cast<const decQuad*>(pocket_data(result())), b);
    }
    // Calls I-beam 2041 as a session would, with the kind in the right argument and the substitute
    // in the left. The tests below show kind 1 standing in for VT_EMPTY and kind 2 for values that
    // can't be converted. The three registers are released here because no interpreter loop does
    // it.
    void set_substitute(int k, pocket* value) {
        put(REG_LARG, value);
        put(REG_RARG, scalar_int_array(k));
        ibeam_installed(2041)();
        release_register(Rslt);
        release_register(Larg);
        release_register(Rarg);
    }
    static void put(int r, pocket* p) { test_support::put(r, p); }
    void TearDown() override { release_slot(&out); }
};

VARIANT make(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

TEST_F(ComVariantToArray, ScalarsOfEveryNumericRow) {
    struct row {
        VARTYPE vt;
        int64_t bits;
        double expected;
    } rows[] = {
        {VT_I2, 0xFFFF, -1},          {VT_I4, -7, -7},              {VT_INT, 123456, 123456},
        {VT_I1, 0xFF, -1},            {VT_UI1, 0xFF, 255},          {VT_UI2, 0xFFFF, 65535},
        {VT_UI4, 0xFFFFFFFF, 4294967295.0}, {VT_UINT, 0x80000000, 2147483648.0},
        {VT_USERDEFINED, 9, 9},       {0x101 /* handle */, 77, 77}, {0x102 /* coord */, -3, -3},
    };
    for (const row& r : rows) {
        VARIANT v = make(r.vt);
        // The bits go in through the widest member, and each type reads its own low bytes of the
        // union. So 0xFFFF is -1 as VT_I2 but 65535 as VT_UI2.
        v.llVal = r.bits;
        ASSERT_EQ(convert(v), 0u) << r.vt;
        EXPECT_EQ(pocket_rank(result()), 0u);
        EXPECT_EQ(values(result()), test_support::V({r.expected})) << r.vt;
    }
    VARIANT b = make(VT_BOOL);
    b.boolVal = VARIANT_TRUE;
    ASSERT_EQ(convert(b), 0u);
    // Compared by address: booleans must give the shared one and zero themselves, not equal
    // copies. VARIANT_TRUE is -1 in COM and still becomes 1.
    EXPECT_EQ(result(), shared_one());
    b.boolVal = 0;
    ASSERT_EQ(convert(b), 0u);
    EXPECT_EQ(result(), shared_zero());
    VARIANT r8 = make(VT_R8);
    r8.dblVal = 0.25;
    ASSERT_EQ(convert(r8), 0u);
    EXPECT_EQ(values(result()), test_support::V({0.25}));
    // Arrays hold no NaN or infinity, so with no substitute set these are a domain error.
    for (double bad : {NAN, INFINITY}) {
        r8.dblVal = bad;
        EXPECT_EQ(convert(r8), uint32_t(ERR_DOMAIN));
    }
    VARIANT r4 = make(VT_R4);
    r4.fltVal = 1.5f;
    ASSERT_EQ(convert(r4), 0u);
    EXPECT_EQ(values(result()), test_support::V({1.5}));
}

TEST_F(ComVariantToArray, DecimalsCurrencyAndSixtyFourBits) {
    VARIANT cy = make(VT_CY);
    // Currency counts ten-thousandths, so 123456 is 12.3456.
    cy.cyVal.int64 = 123456;
    ASSERT_EQ(convert(cy), 0u);
    EXPECT_EQ(decimal_text(), "12.3456");
    VARIANT i8 = make(VT_I8);
    // A double holds every integer only up to 2 to the 53rd, so a 64-bit integer must arrive as a
    // decimal with all its digits.
    i8.llVal = int64_t(1) << 62;
    ASSERT_EQ(convert(i8), 0u);
    EXPECT_EQ(decimal_text(), "4611686018427387904");
    VARIANT d = make(VT_DECIMAL);
    // Hi32 counts units of 2 to the 64th, so the number is 18446744073709551616, and scale 2 puts
    // the point before its last two digits. The fields are set one by one because in the usual
    // VARIANT layout a whole DECIMAL would overwrite vt.
    d.decVal.Hi32 = 1;
    d.decVal.Lo64 = 0;
    d.decVal.scale = 2;
    d.decVal.sign = DECIMAL_NEG;
    ASSERT_EQ(convert(d), 0u);
    EXPECT_EQ(decimal_text(), "-184467440737095516.16");
    DECIMAL pointed = d.decVal;
    // With the sign cleared the copy differs from d, so the second answer can only have come
    // through the pointer.
    pointed.sign = 0;
    VARIANT byref = make(VT_DECIMAL | VT_BYREF);
    byref.byref = &pointed;
    ASSERT_EQ(convert(byref), 0u);
    EXPECT_EQ(decimal_text(), "184467440737095516.16");
}

TEST_F(ComVariantToArray, TextsDatesColoursAndReferences) {
    VARIANT s = make(VT_BSTR);
    s.bstrVal = SysAllocString(u"a\U0001D400b");   // a pair becomes one character
    ASSERT_EQ(convert(s), 0u);
    EXPECT_EQ(values(result()).size(), 3u);
    VARIANT istr = make(0x10A);
    // Shares the string of s, so only s is cleared. Under this code the units stay as they are and
    // the pair counts as two, giving four elements where VT_BSTR gave three.
    istr.bstrVal = s.bstrVal;
    ASSERT_EQ(convert(istr), 0u);
    EXPECT_EQ(values(result()), test_support::V({97, 0xD835, 0xDC00, 98}));
    VARIANT by_variant = make(VT_VARIANT | VT_BYREF);
    by_variant.pvarVal = &s;
    ASSERT_EQ(convert(by_variant), 0u);
    EXPECT_EQ(values(result()).size(), 3u);
    VariantClear(&s);
    VARIANT null_bstr = make(VT_BSTR);
    // A null BSTR is a valid empty string in COM and gives an empty array, not an error.
    ASSERT_EQ(convert(null_bstr), 0u);
    EXPECT_EQ(test_support::count(result()), 0u);
    VARIANT lp = make(VT_LPSTR);
    // Each byte becomes the character with the same code; 0xE9 must not turn negative on the way.
    char bytes[] = "\xE9t\xE9";
    lp.pcVal = bytes;
    ASSERT_EQ(convert(lp), 0u);
    EXPECT_EQ(values(result()), test_support::V({0xE9, 't', 0xE9}));
    VARIANT date = make(VT_DATE);
    date.date = 2.75;
    ASSERT_EQ(convert(date), 0u);
    EXPECT_EQ(values(result()), test_support::V({1900, 1, 1, 18, 0, 0, 0}));
    date.date = -200000;
    EXPECT_EQ(convert(date), uint32_t(ERR_DOMAIN));
    VARIANT colour = make(0x100);
    // The lowest byte is red, so 0x00FF8000 gives 0, 128, 255 in the order red, green, blue.
    colour.lVal = 0x00FF8000;
    ASSERT_EQ(convert(colour), 0u);
    EXPECT_EQ(values(result()), test_support::V({0, 128, 255}));
    int32_t seven = 7;
    VARIANT ref = make(VT_I4 | VT_BYREF);
    ref.byref = &seven;
    ASSERT_EQ(convert(ref), 0u);
    EXPECT_EQ(values(result()), test_support::V({7}));
    VARIANT null_ref = make(VT_VARIANT | VT_BYREF);
    // A reference that points nowhere is an error, unlike the null string above or the null object
    // below.
    EXPECT_EQ(convert(null_ref), uint32_t(ERR_DOMAIN));
    EXPECT_EQ(convert(make(0x103)), uint32_t(ERR_DOMAIN));   // a picture
    VARIANT font = make(0x104);
    ASSERT_EQ(convert(font), 0u);
    EXPECT_EQ(result(), shared_empty_numeric());
    VARIANT none = make(VT_DISPATCH);
    ASSERT_EQ(convert(none), 0u);
    EXPECT_EQ(result(), shared_zero());
}

TEST_F(ComVariantToArray, EmptyAndUnsupportedTypesTakeTheirSubstitutes) {
    pocket* null_object = shared_constant(8);
    ASSERT_EQ(convert(make(VT_EMPTY)), 0u);
    EXPECT_EQ(result(), null_object);
    ASSERT_EQ(convert(make(VT_NULL)), 0u);
    EXPECT_EQ(result(), null_object);
    // These have a row in the table but no value to give, so they fail until a substitute of kind
    // 2 is set.
    for (VARTYPE vt : {VARTYPE(VT_UI8), VARTYPE(VT_ERROR), VARTYPE(VT_CLSID), VARTYPE(0x105)})
        EXPECT_EQ(convert(make(vt)), uint32_t(ERR_DOMAIN)) << vt;
    // no row at all: the record type, a vector
    EXPECT_EQ(convert(make(VT_RECORD)), uint32_t(ERR_DOMAIN));
    EXPECT_EQ(convert(make(VT_VECTOR | VT_I4)), uint32_t(ERR_DOMAIN));
    set_substitute(1, scalar_int_array(42));
    set_substitute(2, narrow_string_array("n/a"));
    ASSERT_EQ(convert(make(VT_EMPTY)), 0u);
    EXPECT_EQ(values(result()), test_support::V({42}));
    ASSERT_EQ(convert(make(VT_UI8)), 0u);
    EXPECT_EQ(values(result()), test_support::V({'n', '/', 'a'}));
    // A type with no row fails even with both substitutes set, and VT_NULL keeps its own value
    // whatever stands in for VT_EMPTY.
    EXPECT_EQ(convert(make(VT_RECORD)), uint32_t(ERR_DOMAIN));
    EXPECT_EQ(convert(make(VT_NULL)), 0u);
    EXPECT_EQ(result(), null_object);
}

TEST_F(ComVariantToArray, EveryCodeOfTheTableHasOneRow) {
    // Changes whenever a row is added to or taken from the converter table.
    EXPECT_EQ(variant_converter_rows, 49);
}

// ---- SAFEARRAY to array ----

TEST_F(ComVariantToArray, SafeArraysKeepShapeAndPositions) {
    // 2 rows from 1, 3 columns from 5: the element at (r, c) holds 10r+c
    SAFEARRAYBOUND b[2] = {{2, 1}, {3, 5}};
    SAFEARRAY* a = SafeArrayCreate(VT_I4, 2, b);
    for (int32_t r = 1; r <= 2; r++)
        for (int32_t c = 5; c <= 7; c++) {
            // Indexes are given in the array's own numbering, so the first element is at (1, 5)
            // and holds 15. The lower bounds do not appear in the result, only the shape 2 3.
            int32_t at[2] = {r, c}, v = 10 * r + c;
            SafeArrayPutElement(a, at, &v);
        }
    VARIANT v = make(VT_ARRAY | VT_I4);
    v.parray = a;
    ASSERT_EQ(convert(v), 0u);
    EXPECT_EQ(test_support::shape(result()), (std::vector<uint64_t>{2, 3}));
    // A SAFEARRAY stores its first index fastest, here 15 25 16 26 17 27, while the result runs
    // along the rows, so a plain copy of the memory would fail.
    EXPECT_EQ(values(result()), test_support::V({15, 16, 17, 25, 26, 27}));
    // three dimensions
    SAFEARRAYBOUND b3[3] = {{2, 0}, {3, 0}, {4, 0}};
    // Three different lengths, with each index in its own decimal digit, make any mix-up of
    // dimensions visible.
    SAFEARRAY* c = SafeArrayCreate(VT_I2, 3, b3);
    for (int16_t i = 0; i < 2; i++)
        for (int16_t j = 0; j < 3; j++)
            for (int16_t k = 0; k < 4; k++) {
                int32_t at[3] = {i, j, k};
                int16_t x = int16_t(100 * i + 10 * j + k);
                SafeArrayPutElement(c, at, &x);
            }
    VARIANT v3 = make(VT_ARRAY | VT_I2);
    v3.parray = c;
    ASSERT_EQ(convert(v3), 0u);
    std::vector<double> expected;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 4; k++) expected.push_back(100 * i + 10 * j + k);
    EXPECT_EQ(values(result()), expected);
    // Clearing a VARIANT of an array type also destroys the array, so a and c need no
    // SafeArrayDestroy.
    VariantClear(&v);
    VariantClear(&v3);
}

TEST_F(ComVariantToArray, SafeArrayElementsOfEachKind) {
    auto vector_of = [](VARTYPE vt, uint32_t n) { return SafeArrayCreateVector(vt, 0, n); };
    SAFEARRAY* u2 = vector_of(VT_UI2, 1);
    // Vectors made here start at 0 with one dimension, so elements can be written straight into
    // pvData.
    static_cast<uint16_t*>(u2->pvData)[0] = 65535;
    VARIANT v = make(VT_ARRAY | VT_UI2);
    v.parray = u2;
    ASSERT_EQ(convert(v), 0u);
    EXPECT_EQ(values(result()), test_support::V({65535}));
    VariantClear(&v);
    SAFEARRAY* s = vector_of(VT_BSTR, 0);
    v = make(VT_ARRAY | VT_BSTR);
    v.parray = s;
    ASSERT_EQ(convert(v), 0u);
    EXPECT_EQ(test_support::count(result()), 0u);
    EXPECT_EQ(pocket_type(result()), unsigned(ET_NESTED));
    // An empty nested array still has one item in its data, its prototype, and that must be a
    // valid reference: here the shared empty numeric.
    EXPECT_EQ(as_pocket(static_cast<word*>(pocket_data(result()))[0]), shared_empty_numeric());
    VariantClear(&v);
    SAFEARRAY* vs = vector_of(VT_VARIANT, 2);
    VARIANT* items = static_cast<VARIANT*>(vs->pvData);
    items[0].vt = VT_BSTR;
    // The string belongs to its element and is freed with the array by VariantClear.
    items[0].bstrVal = SysAllocString(u"ab");
    items[1].vt = VT_BOOL;
    items[1].boolVal = VARIANT_TRUE;
    v = make(VT_ARRAY | VT_VARIANT);
    v.parray = vs;
    ASSERT_EQ(convert(v), 0u);
    EXPECT_EQ(values(test_support::item(result(), 0)), test_support::V({'a', 'b'}));
    EXPECT_EQ(test_support::item(result(), 1), shared_one());
    VariantClear(&v);
    SAFEARRAY* bytes = vector_of(VT_UI1, 2);
    static_cast<uint8_t*>(bytes->pvData)[0] = 'h';
    static_cast<uint8_t*>(bytes->pvData)[1] = 0xE9;
    v = make(VT_ARRAY | VT_UI1);
    v.parray = bytes;
    ASSERT_EQ(convert(v), 0u);
    // Unsigned bytes in an array become characters, while the single VT_UI1 in
    // ScalarsOfEveryNumericRow becomes a number.
    EXPECT_EQ(pocket_type(result()), unsigned(ET_WCHAR8));
    VariantClear(&v);
    SAFEARRAY* dates = vector_of(VT_DATE, 1);
    static_cast<double*>(dates->pvData)[0] = -200000;   // before 1600
    v = make(VT_ARRAY | VT_DATE);
    v.parray = dates;
    EXPECT_EQ(convert(v), uint32_t(ERR_DOMAIN));
    EXPECT_EQ(dates->cLocks, 0u);   // the error left it unlocked
    VariantClear(&v);
    SAFEARRAY* records = vector_of(VT_R8, 1);
    v = make(VT_ARRAY | VT_RECORD);
    // The array really holds doubles and only the VARIANT says records, which have no row. It is
    // destroyed directly because VariantClear would go by the type in v.
    v.parray = records;
    EXPECT_EQ(convert(v), uint32_t(ERR_DOMAIN));
    SafeArrayDestroy(records);
}

TEST_F(ComVariantToArray, FloatsThatAreNotFiniteTakeTheSubstitute) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, 3);
    double* x = static_cast<double*>(a->pvData);
    x[0] = 1.5, x[1] = NAN, x[2] = INFINITY;
    VARIANT v = make(VT_ARRAY | VT_R8);
    v.parray = a;
    // One element that isn't finite fails the whole array while no substitute is set.
    EXPECT_EQ(convert(v), uint32_t(ERR_DOMAIN));
    // A numeric scalar fits among the doubles, so the result stays a simple array.
    set_substitute(2, scalar_int_array(0));
    ASSERT_EQ(convert(v), 0u);
    EXPECT_EQ(values(result()), test_support::V({1.5, 0, 0}));
    set_substitute(2, narrow_string_array("NaN"));
    ASSERT_EQ(convert(v), 0u);
    // A text can't be an element of a numeric array, so the result turns nested and 1.5 becomes an
    // item of its own. The same v is converted three times, as a conversion leaves its source
    // unchanged.
    ASSERT_EQ(pocket_type(result()), unsigned(ET_NESTED));
    EXPECT_EQ(values(test_support::item(result(), 0)), test_support::V({1.5}));
    EXPECT_EQ(values(test_support::item(result(), 1)), test_support::V({'N', 'a', 'N'}));
    VariantClear(&v);
}

}  // namespace

}  // namespace com_convert_test
