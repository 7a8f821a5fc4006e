// :Attribute statements of a class script: each becomes a record (type,
// field values, target) at the front of the definition's attribute list.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <unistd.h>
#include "exec.h"
#include "fnattr.h"
#include "host.h"
#include "names.h"
#include "oo.h"
#include "test_support.h"

namespace oo_attribute_test {

namespace {

int report_fd = -1;

const char32_t* const script[] = {
    U":Namespace N",
    U":Class Attr",
    U":Access Public",
    U":EndClass",
    U":Class C",
    U":Attribute Attr",
    U":Attribute <Method> Attr 'one'",
    U":Attribute Attr 'ab' 'cd' ⍝ two values",
    U":EndClass",
    U":Attribute Attr 7",
    U":EndNamespace",
};

std::string text_of(word w) {
    if (!is_pocket_word(w)) return "-";
    pocket* p = as_pocket(w);
    std::string s;
    for (uint64_t i = 0; i < pocket_element_count(p); i++) {
        const void* d = pocket_data(p);
        switch (pocket_type(p)) {
            case ET_WCHAR16: s += char(static_cast<const uint16_t*>(d)[i]); break;
            case ET_WCHAR32: s += char(static_cast<const uint32_t*>(d)[i]); break;
            default: s += char(static_cast<const uint8_t*>(d)[i]); break;
        }
    }
    return s;
}

// A value's shape and kind: "-" none, "n" nested, "s" simple; the rank and
// the item count, and for a nested one its first item's.
std::string shape_of(word w) {
    if (!is_pocket_word(w)) return "-";
    pocket* p = as_pocket(w);
    std::string s = pocket_type(p) == ET_NESTED ? "n" : "s";
    s += std::to_string(pocket_rank(p)) + ":" + std::to_string(pocket_element_count(p));
    if (pocket_type(p) == ET_NESTED) s += "(" + text_of(static_cast<word*>(pocket_data(p))[0]) + ")";
    return s;
}

pocket* space(pocket* ns, const char16_t* name) {
    set_current_space(as_word(ns));
    pocket* n = symbol_lookup(name, std::char_traits<char16_t>::length(name), ET_WCHAR16, lookup_no_insert, 0);
    return n ? space_of_ref(sn_value(n)) : nullptr;
}

// Each record of a definition's list: tag, type, values, target.
std::string records(pocket* ns) {
    std::string out;
    for (word w = class_info_item(ns, CI_ATTRIBUTES); is_pocket_word(w); w = pword(as_pocket(w), 3)) {
        pocket* r = as_pocket(w);
        char tag[8];
        snprintf(tag, sizeof tag, "%llx", static_cast<unsigned long long>(r->flags & 0xFFFF));
        out += std::string(tag) + " " + text_of(pword(r, 5)) + " " + shape_of(pword(r, 6)) + " " +
               text_of(pword(r, 7)) + " " + text_of(pword(r, 8)) + ";";
    }
    return out;
}

std::string report() {
    pocket* n = space(current_space(), u"N");
    pocket* c = n ? space(n, u"C") : nullptr;
    if (!c) return "no class";
    return records(c) + "|" + records(n);
}

std::u32string fix_text;
std::string (*reporter)() = report;
long lines(int) {
    static int n = 0;
    if (n++ == 0) {
        input_line_text = fix_text.c_str();
        return long(fix_text.size());
    }
    std::string r = reporter();
    test_support::end_child_session(report_fd, r);
}

void set_fix_text(std::initializer_list<const char32_t*> ls) {
    fix_text = U"⎕FIX";
    for (const char32_t* l : ls) {
        std::u32string q;
        for (const char32_t* c = l; *c; c++) q += *c == U'\'' ? U"''" : std::u32string(1, *c);
        fix_text += U" '" + q + U"'";
    }
}

TEST(ClassAttributes, EachStatementIsARecordNewestFirst) {
    fix_text = U"⎕FIX";
    for (const char32_t* l : script) {
        std::u32string q;
        for (const char32_t* c = l; *c; c++) q += *c == U'\'' ? U"''" : std::u32string(1, *c);
        fix_text += U" '" + q + U"'";
    }
    reporter = report;   // another test of the suite may have left its own
    std::string got = test_support::run_child_session(&report_fd, lines);
    // a nested value is kept as it is; a character vector is enclosed; no
    // expression leaves no values; a namespace keeps its own list
    EXPECT_EQ(got,
              "5a65 Attr n1:2(ab) - -;"
              "5a65 Attr n0:1(one) Method -;"
              "5a65 Attr - - -;"
              "|5a65 Attr s0:1 - -;");
}

// The records of the attributes list of the function named in the space.
std::string function_records(pocket* ns, const char16_t* name) {
    set_current_space(as_word(ns));
    pocket* n = symbol_lookup(name, std::char_traits<char16_t>::length(name), ET_WCHAR16, lookup_no_insert, 0);
    pocket* fa = n ? function_attributes_of(n) : nullptr;
    if (!fa) return "none";
    std::string out;
    for (word w = pword(fa, FS_SLOT3); is_pocket_word(w); w = pword(as_pocket(w), 3)) {
        pocket* r = as_pocket(w);
        char tag[8];
        snprintf(tag, sizeof tag, "%llx", static_cast<unsigned long long>(r->flags & 0xFFFF));
        out += std::string(tag) + " " + text_of(pword(r, 5)) + " " + shape_of(pword(r, 6)) + " " +
               text_of(pword(r, 7)) + ";";
    }
    return out;
}

std::string function_report() {
    pocket* n = space(current_space(), u"N");
    pocket* c = n ? space(n, u"C") : nullptr;
    pocket* l = n ? space(n, u"L") : nullptr;
    if (!c || !l) return "no class";
    return function_records(c, u"M") + "|" + function_records(c, u"Twice") + "|" + function_records(l, u"Twice") +
           "|" + records(c);
}

// An :Attribute statement inside a function is the function's: its record
// goes in front of the list of the function's attributes record, not the
// class's; the class that includes a namespace's function reaches its list.
TEST(ClassAttributes, FunctionStatementsAreTheFunctionsRecords) {
    set_fix_text({U":Namespace N", U":Class Attr", U":Access Public", U":EndClass", U":Namespace L", U"∇r←Twice x",
                  U":Attribute Attr 'doubles'", U"r←2×x", U"∇", U":EndNamespace", U":Class C", U":Include L",
                  U"∇r←M", U":Access Public", U":Attribute <Method> Attr", U":Attribute Attr 1 2", U"r←1", U"∇",
                  U":EndClass", U":EndNamespace"});
    reporter = function_report;
    std::string got = test_support::run_child_session(&report_fd, lines);
    EXPECT_EQ(got,
              "5a65 Attr s1:2 -;5a65 Attr - Method;|"
              "5a65 Attr n0:1(doubles) -;|"
              "5a65 Attr n0:1(doubles) -;|");
}

}  // namespace

}  // namespace oo_attribute_test
