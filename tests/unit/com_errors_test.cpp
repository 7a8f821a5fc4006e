// COM failures as APL sees them: the HRESULT name table (its size, its rows
// against the system header's values, lookups both ways with the first row
// winning) and the seven-item LastError value made from an HRESULT and the
// exception a server filled in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../com/hresult_names.h"
#include "../../com/ole_client.h"
#include "test_support.h"

namespace com_errors_test {

namespace {

using test_support::fresh_workspace;

// Gives the text for an HRESULT as a string that can be compared. The 64 passed to the lookup
// counts char16_t units, not bytes, and the return copies the local buffer up to its terminating
// null.
std::u16string name_of(HRESULT h) {
    char16_t out[64];
    hresult_name(h, out, 64);
    return out;
}

TEST(ComHresultNames, TableRowsAndLookups) {
    uint32_t n = 0;
    const hresult_name_row* rows = hresult_name_table(&n);
    // The exact row count is pinned, so adding or removing a row in the table means changing this
    // number too. The loops below use n as their bound.
    ASSERT_EQ(n, 274u);
    EXPECT_EQ(rows[0].value, 0u);
    EXPECT_EQ(std::u16string(rows[0].name), u"S_OK");
    // rows checked against the values the system's header gives them
    const struct {
        uint32_t value;
        const char16_t* name;
    } known[] = {
        {0x8000FFFF, u"E_UNEXPECTED"},          {0x80004001, u"E_NOTIMPL"},
        {0x8007000E, u"E_OUTOFMEMORY"},         {0x80070057, u"E_INVALIDARG"},
        {0x80004002, u"E_NOINTERFACE"},         {0x80070006, u"E_HANDLE"},
        {0x80004005, u"E_FAIL"},                {0x80070005, u"E_ACCESSDENIED"},
        {0x8000401B, u"CO_E_LAUNCH_PERMSSION_DENIED"}, {0x80010105, u"RPC_E_SERVERFAULT"},
        {0x8001FFFF, u"RPC_E_UNEXPECTED"},      {0x80030070, u"STG_E_MEDIUMFULL"},
        {0x8002802B, u"TYPE_E_ELEMENTNOTFOUND"}, {0x80029C4A, u"TYPE_E_CANTLOADLIBRARY"},
        {0x80040005, u"OLE_E_NOTRUNNING"},      {0x800401E4, u"MK_E_SYNTAX"},
        {0x80020009, u"DISP_E_EXCEPTION"},      {0x8002000E, u"DISP_E_BADPARAMCOUNT"},
        {0x80040064, u"DV_E_FORMATETC"},        {0x80040154, u"REGDB_E_CLASSNOTREG"},
        {0x800401D0, u"CLIPBRD_E_CANT_OPEN"},   {0x80040101, u"DRAGDROP_E_ALREADYREGISTERED"},
        {0x80040181, u"OLEOBJ_E_INVALIDVERB"},  {0x800401A1, u"INPLACE_E_NOTOOLSPACE"},
        {0x80040140, u"VIEW_E_DRAW"},           {0x80080011, u"MEM_E_INVALID_SIZE"},
        {0x800401C6, u"CONVERT10_E_STG_DIB_TO_BITMAP"}, {0x80040111, u"CLASS_E_CLASSNOTAVAILABLE"},
        {0x80040170, u"CACHE_E_NOCACHE_UPDATED"}, {0x8004012F, u"MARSHAL_E_LAST"},
        {0x800401B0, u"ENUM_E_FIRST"},          {0x80040130, u"DATA_E_FIRST"},
        {0x8004019F, u"CLIENTSITE_E_LAST"},     {0x8004011F, u"CLASSFACTORY_E_LAST"},
        {0x80080005, u"CO_E_SERVER_EXEC_FAILURE"}, {0x800401F3, u"CO_E_CLASSSTRING"},
    };
    // Value and name have to match in the same row. The whole table is scanned, because a name can
    // stand in more than one row and the wanted pair need not be the first.
    for (const auto& k : known) {
        bool found = false;
        for (uint32_t i = 0; i < n && !found; i++)
            found = rows[i].value == k.value && std::u16string(rows[i].name) == k.name;
        // The value is printed in hexadecimal, so a failure shows the code as the list above
        // spells it.
        EXPECT_TRUE(found) << std::hex << k.value;
    }
    // every family the reports name has rows, and no name is missing its family prefix
    for (const char16_t* family : {u"CO_E_", u"RPC_E_", u"STG_E_", u"TYPE_E_", u"OLE_E_", u"MK_E_", u"DISP_E_",
                                   u"DV_E_", u"REGDB_E_", u"CLIPBRD_E_", u"DRAGDROP_E_", u"OLEOBJ_E_", u"INPLACE_E_",
                                   u"VIEW_E_", u"MEM_E_", u"CONVERT10_E_", u"CLASS_E_", u"CACHE_E_", u"MARSHAL_E_",
                                   u"ENUM_E_", u"DATA_E_", u"CLIENTSITE_E_", u"CLASSFACTORY_E_"}) {
        bool any = false;
        // rfind with position 0 can match only at the start of the name, which makes this a prefix
        // test; a family name further inside a longer name does not count.
        for (uint32_t i = 0; i < n; i++) any = any || std::u16string(rows[i].name).rfind(family, 0) == 0;
        EXPECT_TRUE(any) << std::string(family, family + std::char_traits<char16_t>::length(family));
    }
    // the general codes come twice; a lookup by name finds the first
    int fails = 0;
    // Each comparison adds 0 or 1, so this counts the rows named E_FAIL.
    for (uint32_t i = 0; i < n; i++) fails += std::u16string(rows[i].name) == u"E_FAIL";
    EXPECT_EQ(fails, 2);
    HRESULT h = 0;
    // Lower-case text has to match as well. Both 0x80004005 and 0x80000008 read back as E_FAIL
    // below, but the name must give the first of them.
    ASSERT_TRUE(hresult_from_name(u"e_fail", 6, &h));
    EXPECT_EQ(h, E_FAIL);
    ASSERT_TRUE(hresult_from_name(u"DISP_E_EXCEPTION", 16, &h));
    EXPECT_EQ(h, DISP_E_EXCEPTION);
    // The length is part of the match: five letters of E_FAIL are not enough, and a seventh letter
    // is too many.
    EXPECT_FALSE(hresult_from_name(u"E_FAI", 5, &h));
    EXPECT_FALSE(hresult_from_name(u"E_FAILS", 7, &h));
    // by value: names, the 16-bit forms, and hexadecimal for the rest
    EXPECT_EQ(name_of(S_OK), u"S_OK");
    EXPECT_EQ(name_of(E_FAIL), u"E_FAIL");
    EXPECT_EQ(name_of(hr(0x80000008)), u"E_FAIL");
    EXPECT_EQ(name_of(hr(0x80040110)), u"CLASS_E_NOAGGREGATION");
    // A code without a name comes back as upper-case hexadecimal digits with no 0x in front.
    // S_FALSE, whose value is 1, shows that there is no padding with zeros either.
    EXPECT_EQ(name_of(hr(0x80ABCDEF)), u"80ABCDEF");
    EXPECT_EQ(name_of(S_FALSE), u"1");
}

// Reads item i of a nested value as text, whichever of the three character widths it is stored in.
// The index is not checked, so callers assert the item count first. An empty item gives an empty
// string without its type being looked at.
std::u16string text_item(pocket* v, int i) {
    pocket* t = as_pocket(static_cast<word*>(pocket_data(v))[i]);
    std::u16string out;
    for (uint64_t k = 0; k < pocket_element_count(t); k++) {
        unsigned type = pocket_type(t);
        out += type == ET_CHAR8    ? char16_t(static_cast<const uint8_t*>(pocket_data(t))[k])
               : type == ET_WCHAR16 ? char16_t(static_cast<const uint16_t*>(pocket_data(t))[k])
                                    : char16_t(static_cast<const uint32_t*>(pocket_data(t))[k]);
    }
    return out;
}

// Reads the first element of item i as a double, so the item must hold at least one number.
double number_item(pocket* v, int i) {
    return test_support::values(as_pocket(static_cast<word*>(pocket_data(v))[i]))[0];
}

TEST(ComLastError, ValuesFromFailures) {
    fresh_workspace();
    // Zeroing the structure leaves every field not set below null or 0, which is why no case
    // expects text in item 2 or a number other than 0 in item 4.
    EXCEPINFO e{};
    e.wCode = 1001;
    e.dwHelpContext = 7;
    e.bstrSource = SysAllocString(u"Server");
    e.bstrDescription = SysAllocString(u"It went wrong");
    // The second row traces a full exception: dwHelpContext 7 arrives in item 3, wCode 1001 in
    // item 5, the description in item 1 and the source in item 6.
    const struct {
        HRESULT h;
        const EXCEPINFO* e;
        const char16_t* name;
        const char16_t* description;
        double help_context, code;
        const char16_t* source;
    } cases[] = {
        {S_OK, nullptr, u"S_OK", u"", 0, 0, u""},
        {DISP_E_EXCEPTION, &e, u"DISP_E_EXCEPTION", u"It went wrong", 7, 1001, u"Server"},
        // only an exception carries the texts
        {E_FAIL, &e, u"E_FAIL", u"", 0, 0, u""},
        {DISP_E_EXCEPTION, nullptr, u"DISP_E_EXCEPTION", u"", 0, 0, u""},
    };
    for (const auto& c : cases) {
        pocket* v = ole_error_value_make(c.h, c.e, false);
        // Stops the test on a wrong count, since the checks below read items by fixed positions up
        // to 6.
        ASSERT_EQ(pocket_element_count(v), 7u);
        EXPECT_EQ(text_item(v, 0), c.name);
        EXPECT_EQ(text_item(v, 1), c.description);
        EXPECT_EQ(text_item(v, 2), u"");
        EXPECT_EQ(number_item(v, 3), c.help_context);
        EXPECT_EQ(number_item(v, 4), 0);
        EXPECT_EQ(number_item(v, 5), c.code);
        EXPECT_EQ(text_item(v, 6), c.source);
        word w = as_word(v);
        release_word(w);
    }
    // Two rows point at e, so its strings are freed only after the loop has finished with them.
    excepinfo_clear(&e);
}

TEST(ComLastError, AssignedValuesAreMadeNormalOrRefused) {
    fresh_workspace();
    using test_support::chars;
    using test_support::int_scalar;
    using test_support::nest;
    // a name alone, a number alone, a whole exception, and another HRESULT
    // that keeps only its name
    const struct {
        // Each row owns its value until the loop releases it. The numeric row holds 0x80020009 as
        // a signed 32-bit integer, -2147352567, and must still be recognised as DISP_E_EXCEPTION.
        pocket* value;
        const char16_t* name;
        const char16_t* description;
        double help_context, code;
        const char16_t* source;
    } cases[] = {
        {chars(U"e_fail"), u"E_FAIL", u"", 0, 0, u""},
        {int_scalar(int32_t(0x80020009)), u"DISP_E_EXCEPTION", u"", 0, 0, u""},
        {nest({chars(U"DISP_E_EXCEPTION"), chars(U"it broke"), chars(U""), int_scalar(7), int_scalar(0),
               int_scalar(12), chars(U"Here")}),
         u"DISP_E_EXCEPTION", u"it broke", 7, 12, u"Here"},
        {nest({chars(U"E_FAIL"), chars(U"ignored")}), u"E_FAIL", u"", 0, 0, u""},
    };
    for (const auto& c : cases) {
        HRESULT h = 0;
        pocket* v = ole_error_from_value(as_word(c.value), &h);
        ASSERT_EQ(pocket_element_count(v), 7u);
        // The name comes back in the table's spelling, so e_fail is expected as E_FAIL.
        EXPECT_EQ(text_item(v, 0), c.name);
        // For E_FAIL the text "ignored" is dropped; only DISP_E_EXCEPTION keeps its description.
        EXPECT_EQ(text_item(v, 1), c.description);
        EXPECT_EQ(number_item(v, 3), c.help_context);
        EXPECT_EQ(number_item(v, 5), c.code);
        EXPECT_EQ(text_item(v, 6), c.source);
        test_support::release(v);
        // The result and the assigned value are released separately: making the first does not use
        // up the second.
        test_support::release(c.value);
    }
    // eight items, an unknown name, both SCODE and error code, a matrix name
    // and a text where a number belongs are all refused
    pocket* matrix = pocket_alloc_matrix(ET_CHAR8, 2, 2);
    // Four one-byte characters fill the 2 by 2 matrix exactly, with no terminator. The matrix gets
    // no release of its own, only that of the nested value built around it.
    memcpy(pocket_data(matrix), "abcd", 4);
    // The fourth row has 5 in item 4 and 6 in item 5. The accepted exception above has 0 and 12
    // there, so it is the pair of non-zero numbers that is refused.
    pocket* refused[] = {
        nest({chars(U"E_FAIL"), chars(U""), chars(U""), int_scalar(0), int_scalar(0), int_scalar(0), chars(U""),
              chars(U"")}),
        chars(U"NO_SUCH_NAME"),
        nest({chars(U"DISP_E_EXCEPTION"), chars(U""), chars(U""), int_scalar(0), int_scalar(5), int_scalar(6)}),
        nest({matrix}),
        nest({chars(U"E_FAIL"), chars(U""), chars(U""), chars(U"7")}),
    };
    for (pocket* r : refused) {
        // The call is expected to signal a domain error instead of returning, so there is no
        // result to release, only the refused input.
        EXPECT_EQ(test_support::signalled_dropping_temps([&] { ole_error_from_value(as_word(r), nullptr); }),
                  uint32_t(ERR_DOMAIN));
        test_support::release(r);
    }
}

}  // namespace

}  // namespace com_errors_test
