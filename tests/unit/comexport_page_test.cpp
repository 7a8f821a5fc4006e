// The export page's rows: defaults from a function's header, rows from a
// signature and back, the rules that keep optional parameters trailing, the
// popup menu's states, and the checks that refuse an apply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../com/comexport_page.h"
#include "../../com/ole_client.h"
#include "../../com/ole_server.h"
#include "gui_script_support.h"
#include "test_support.h"

namespace comexport_page_test {

namespace {

// Makes UTF-16 text comparable with plain literals. A null pointer gives an empty string, and a
// unit of 0x80 or more becomes "?".
std::string narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; s++) out += *s < 0x80 ? char(*s) : '?';
    return out;
}

// Rows as "name type modifier optional|" ("-" for an empty Optional).
std::string shown(const page_rows& p) {
    // An empty field still leaves its blank, so a row without a modifier shows two blanks before
    // its Optional.
    std::string out;
    for (uint32_t i = 0; i < p.count; i++) {
        const page_row& r = p.rows[i];
        out += narrow(r.name) + " " + narrow(r.type) + " " + narrow(r.modifier) + " " +
               (r.optional == OPTIONAL_EMPTY ? "-" : std::to_string(r.optional)) + "|";
    }
    return out;
}

// Skips row 0, the result. It suits only rows whose Optional is 0 or 1, since any other value
// would not give a digit of its own.
std::string optionals(const page_rows& p) {
    std::string out;
    for (uint32_t i = 1; i < p.count; i++) out += char('0' + p.rows[i].optional);
    return out;
}

// The default rows are Result and Param1. Three more are added, each after the last, which gives
// five rows with parameters in rows 1 to 4.
page_rows four_params() {
    page_rows p;
    page_default_rows(&p, EXPORT_FUNCTIONS, PAGE_TAKES_RIGHT | PAGE_GIVES_RESULT, false);
    for (int i = 0; i < 3; i++) page_insert_row(&p, p.count - 1);
    return p;
}

}  // namespace

TEST(ExportPage, DefaultRowsFollowTheFunctionsHeader) {
    const struct {
        int kind;
        uint32_t bits;
        const char* rows;
    } cases[] = {
        {EXPORT_FUNCTIONS, PAGE_TAKES_RIGHT | PAGE_GIVES_RESULT, "Result VT_VARIANT  -|Param1 VT_VARIANT  0|"},
        {EXPORT_FUNCTIONS, 0, "Result VT_VOID  -|"},
        {EXPORT_FUNCTIONS, PAGE_GIVES_RESULT, "Result VT_VARIANT  -|"},
        {EXPORT_EVENTS, PAGE_TAKES_RIGHT, "Result VT_VOID  -|"},
    };
    // The bits decide which rows appear, but an event gets only its void result even when the
    // function takes a right argument.
    for (const auto& c : cases) {
        page_rows p;
        page_default_rows(&p, c.kind, c.bits, false);
        EXPECT_EQ(shown(p), c.rows) << c.kind << " " << c.bits;
    }
    // a new row of an event has no Optional, a .NET row its array type
    page_rows e;
    page_default_rows(&e, EXPORT_EVENTS, 0, false);
    page_insert_row(&e, 0);
    EXPECT_EQ(shown(e), "Result VT_VOID  -|Param1 VT_VARIANT  -|");
    page_rows net;
    page_default_rows(&net, EXPORT_FUNCTIONS, PAGE_GIVES_RESULT, true);
    page_insert_row(&net, 0);
    // Both type and modifier of the .NET result are empty, which leaves three blanks in a row.
    EXPECT_EQ(shown(net), "Result   -|Param1 System.Array  0|");
}

TEST(ExportPage, CellTypesMakeTheResultAndEventOptionalsLabels) {
    std::string f, e;
    // Four digits for row 0, then four for row 1, one for each column.
    for (uint32_t r = 0; r < 2; r++)
        for (int c = 0; c < PAGE_COLUMNS; c++) {
            f += char('0' + page_cell_type(EXPORT_FUNCTIONS, r, c));
            e += char('0' + page_cell_type(EXPORT_EVENTS, r, c));
        }
    // The last digit of each string is the Optional cell of a parameter: 4 for a function, 5 for
    // an event. That 5 is also what the result's name has in both.
    EXPECT_EQ(f, "52351234");
    EXPECT_EQ(e, "55551235");
}

TEST(ExportPage, OptionalParametersStayATrailingBlock) {
    page_rows p = four_params();
    ASSERT_EQ(optionals(p), "0000");
    // Switching a row on takes the rows below with it; switching one off, as next, takes the rows
    // above. Either way no required parameter follows an optional one.
    page_set_optional(&p, 2, true);   // rows 2 to 4
    EXPECT_EQ(optionals(p), "0111");
    page_set_optional(&p, 3, false);  // rows 1 to 3
    EXPECT_EQ(optionals(p), "0001");
    // the optional row moved above a required one takes every row below with it
    page_set_optional(&p, 4, true);
    // Before the move the rows read 0001. Param4 goes to row 3 and stays optional, so the required
    // row now below it must become optional: 0011.
    EXPECT_TRUE(page_move_row(&p, 4, -1));
    EXPECT_EQ(optionals(p), "0011");
    EXPECT_EQ(narrow(p.rows[3].name), "Param4");
    // row 0 never moves, and nothing moves past the last row or onto row 0
    EXPECT_FALSE(page_move_row(&p, 1, -1));
    EXPECT_FALSE(page_move_row(&p, 4, 1));
    EXPECT_FALSE(page_move_row(&p, 0, 1));
    // The row given does not limit the commands for all parameters.
    page_command_run(&p, PAGE_ALL_OPTIONAL, 1);
    EXPECT_EQ(optionals(p), "1111");
    page_command_run(&p, PAGE_NONE_OPTIONAL, 1);
    EXPECT_EQ(optionals(p), "0000");
    EXPECT_EQ(narrow(p.rows[0].name), "Result");
    // Removes the parameters only; the result stays as the one row left.
    page_command_run(&p, PAGE_DELETE_PARAMS, 2);
    EXPECT_EQ(p.count, 1u);
}

TEST(ExportPage, MenuStatesFollowTheCurrentRowAndKind) {
    page_rows f = four_params();
    page_rows e;
    page_default_rows(&e, EXPORT_EVENTS, 0, false);
    page_insert_row(&e, 0);
    page_rows v;
    page_default_rows(&v, EXPORT_VARIABLES, 0, false);
    // Gives one sign for each command from PAGE_INSERT to PAGE_DELETE_PARAMS, in the order of
    // their numbers.
    auto states = [](const page_rows& p, uint32_t row) {
        std::string out;
        for (int c = PAGE_INSERT; c <= PAGE_DELETE_PARAMS; c++) out += page_command_enabled(&p, c, row, false) ? '+' : '-';
        return out;
    };
    // 400 insert, 401 delete, 402/403 optional, 404 grid, 405 down, 406 up, 407 delete all
    EXPECT_EQ(states(f, 0), "+-++----");
    // Row 1 can go down but not up, as row 0 belongs to the result; the last row, 4, is the other
    // way round.
    EXPECT_EQ(states(f, 1), "++++-+-+");
    EXPECT_EQ(states(f, 4), "++++--++");
    EXPECT_EQ(states(e, 1), "++-----+");
    EXPECT_EQ(states(v, 0), "--------");
    // The lambda passes false as the last argument, which leaves the grid command off; with true
    // it is on.
    EXPECT_TRUE(page_command_enabled(&f, PAGE_GRID, 2, true));
}

TEST(ExportPage, SignatureRowsShowTypeAndModifierApart) {
    export_signature s{};
    char16_t* names[3] = {const_cast<char16_t*>(u"Result"), const_cast<char16_t*>(u"x"), const_cast<char16_t*>(u"y")};
    char16_t* classes[3] = {};
    // 3 is VT_I4 and 0x2000 is VT_ARRAY. 0x6003 has VT_BYREF as well, a combination the page shows
    // as VT_UNSUPPORTED.
    uint64_t types[3] = {3, 0x2003, 0x6003 | ENTRY_OPTIONAL};
    // The signature only points at the local arrays, so they must live as long as it is used.
    s.count = 3, s.names = names, s.classes = classes, s.types = types;
    page_rows p;
    page_rows_from_signature(&p, &s, EXPORT_FUNCTIONS, false);
    EXPECT_EQ(shown(p), "Result VT_I4  -|x VT_I4 VT_ARRAY 0|y VT_I4 VT_UNSUPPORTED 1|");
    page_rows_from_signature(&p, &s, EXPORT_EVENTS, false);
    // For an event the optional flag in the third type is not shown.
    EXPECT_EQ(shown(p), "Result VT_I4  -|x VT_I4 VT_ARRAY -|y VT_I4 VT_UNSUPPORTED -|");
}

TEST(ExportPage, ChecksRefuseAnUnnamedOptionalAndAPropertyWithoutAName) {
    page_rows p = four_params();
    p.rows[4].name[0] = 0;
    // Row 4 is the last, so only this one row becomes optional and just one argument breaks the
    // rule.
    page_set_optional(&p, 4, true);
    char16_t caption[128], text[256];
    EXPECT_EQ(page_check(&p, 1, u""), PAGE_UNNAMED_OPTIONAL);
    // The same empty property name passed with 1 above; only with 2 is it reported. The results
    // are bits, so both complaints can come back together.
    EXPECT_EQ(page_check(&p, 2, u""), PAGE_UNNAMED_OPTIONAL | PAGE_NO_PROPERTY_NAME);
    EXPECT_EQ(page_check(&p, 2, u"Size"), PAGE_UNNAMED_OPTIONAL);
    page_warning(PAGE_UNNAMED_OPTIONAL | PAGE_NO_PROPERTY_NAME, u"Calc", caption, text, 128);
    EXPECT_EQ(narrow(caption), "COM Export Warning - [Calc]");
    // Each bit set adds its own line, ended by a carriage return and line feed.
    EXPECT_EQ(narrow(text), "An optional argument must be named.\r\nNo name given for Property Set/Get function.\r\n");
}

namespace {
void before_page() {
    set_debug_flags(0x20);   // the heap checked and moved as a -DS run does
    ole_install();
    ole_server_install();
}
}  // namespace

TEST(ExportPage, ApplyingStoresTheSignatureOrLeavesTheMemberAsItWas) {
    static const char32_t* const s[] = {U"'OS'⎕WC'OLEServer'", U"OS.⎕FX'r←f x' 'r←x'", nullptr};
    // The script creates the object and its function first; the lambda then works on them, and its
    // string is what the test compares.
    std::string got = gui_script_support::run(
        s,
        [] {
            int n = gui_script_support::object(u"OS");
            std::string out;
            page_rows p;
            page_rows_for_member(&p, n, u"f", 1, EXPORT_FUNCTIONS, PAGE_TAKES_RIGHT | PAGE_GIVES_RESULT);
            page_insert_row(&p, 1);
            page_set_optional(&p, 2, true);
            char16_t caption[128], text[256];
            const char16_t* type = u"VT_I4";
            // The terminator moves along with each character, so the field is a complete string
            // after every step. The modifier below is copied in the same way.
            for (int k = 0; type[k]; k++) p.rows[1].type[k] = type[k], p.rows[1].type[k + 1] = 0;
            const char16_t* mod = u"VT_ARRAY";
            for (int k = 0; mod[k]; k++) p.rows[1].modifier[k] = mod[k], p.rows[1].modifier[k + 1] = 0;
            // refused: the member stays as it was (none)
            p.rows[2].name[0] = 0;
            // Row 2 is optional and has just lost its name, so this apply must be refused.
            out += std::to_string(page_apply(n, u"f", &p, 1, u"", u"", -1, caption, text, 128)) + " ";
            out += comexport_find_function(n, u"f", 1) ? "member " : "no member ";
            p.rows[2].name[0] = u'z', p.rows[2].name[1] = 0;
            out += std::to_string(page_apply(n, u"f", &p, 1, u"", u"Adds", 4, caption, text, 128)) + "\n";
            export_member* m = comexport_find_function(n, u"f", 1);
            // Ends early with a text that cannot match, so a failed store shows up in the
            // comparison and no null pointer is read.
            if (!m || !m->signature) return out + "no signature";
            for (uint32_t i = 0; i < m->signature->count; i++) {
                char t[32];
                // In hexadecimal, c is VT_VARIANT and 2003 is VT_ARRAY with VT_I4. The third type
                // is VT_VARIANT with the top bit set, which marks it as optional.
                snprintf(t, sizeof t, "%llx ", static_cast<unsigned long long>(m->signature->types[i]));
                out += t;
            }
            out += narrow(m->help->text) + " " + std::to_string(m->help->help_id) + "\n";
            // and the page shows it again as it was entered
            page_rows back;
            // The header bits are 0 here, which alone would give only a void result, so the rows
            // shown must come from the stored signature.
            page_rows_for_member(&back, n, u"f", 1, EXPORT_FUNCTIONS, 0);
            out += shown(back);
            return out;
        },
        false, before_page);
    EXPECT_EQ(got,
              "2 no member 6\n"
              "c 2003 800000000000000c Adds 4\n"
              "Result VT_VARIANT  -|Param1 VT_I4 VT_ARRAY 0|z VT_VARIANT  1|");
}

}  // namespace comexport_page_test
