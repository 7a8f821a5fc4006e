// The outline a fix keeps with a script: a function's lines are found again
// by the dotted path of the definitions around it, so a member of a nested
// class is not taken for a member of the same name further out.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include "exec.h"
#include "host.h"
#include "names.h"
#include "oo_outline.h"
#include "test_support.h"

namespace outline_test {

namespace {

int report_fd = -1;

// The script, one line per line of the fix's argument.
const char32_t* const script[] = {
    U":Namespace N",      U":Class C",   U":Class Inner", U"∇r←Get", U"r←2", U"∇", U":EndClass",
    U"∇r←Get",            U"r←1",        U"∇",            U"f←{⍵+1}", U":EndClass", U"∇r←Top", U"r←3",
    U"∇",                 U":EndNamespace",
};

std::u32string fix_line() {
    std::u32string s = U"⎕FIX";
    for (const char32_t* l : script) s += U" '" + std::u32string(l) + U"'";
    return s;
}

pocket* member(pocket* ns, const char16_t* name) {
    set_current_space(as_word(ns));
    pocket* n = symbol_lookup(name, std::char_traits<char16_t>::length(name), ET_WCHAR16, lookup_no_insert, 0);
    return n;
}
pocket* space(pocket* ns, const char16_t* name) {
    pocket* n = member(ns, name);
    return n ? space_of_ref(sn_value(n)) : nullptr;
}

// After the fix: each function's lines, or "-" when it has none.
std::string report() {
    pocket* root = current_space();
    pocket* n = space(root, u"N");
    pocket* c = n ? space(n, u"C") : nullptr;
    pocket* inner = c ? space(c, u"Inner") : nullptr;
    if (!inner) return "no spaces";
    struct { pocket* ns; const char16_t* name; } cases[] = {
        {c, u"Get"}, {inner, u"Get"}, {n, u"Top"}, {c, u"f"}, {n, u"Later"},
    };
    std::string out;
    for (auto& k : cases) {
        pocket* node = member(k.ns, k.name);
        uint32_t first = 0, count = 0;
        bool ok = node && is_pocket_word(sn_value(node)) &&
                  outline_function_lines(as_pocket(sn_value(node)), &first, &count);
        out += ok ? std::to_string(first) + "+" + std::to_string(count) : std::string("-");
        out += ";";
    }
    return out;
}

std::u32string fix_text;
long lines(int) {
    static int n = 0;
    static const char32_t later[] = U"N.⎕FX 'r←Later' 'r←4'";
    switch (n++) {
        case 0:
            input_line_text = fix_text.c_str();
            return long(fix_text.size());
        case 1:
            input_line_text = later;
            return long(std::char_traits<char32_t>::length(later));
        default: {
            std::string r = report();
            test_support::end_child_session(report_fd, r);
        }
    }
}

TEST(Outline, FunctionLinesFollowTheDottedPathOfTheirScript) {
    fix_text = fix_line();
    std::string got = test_support::run_child_session(&report_fd, lines);
    // C.Get, C.Inner.Get, N.Top, the dfn C.f; a function fixed later has none
    EXPECT_EQ(got, "7+3;3+3;12+3;10+1;-;");
}

// Entries stay ordered by first line whatever order they are made in.
TEST(Outline, EntriesAreKeptInOrderOfFirstLine) {
    test_support::fresh_workspace();
    temps_node head;
    temps_push(&head, nullptr);
    for (uint32_t first : {5u, 1u, 9u, 1u, 3u}) outline_insert_sorted(&head.pocket, outline_entry_new(nullptr, first, first + 1, OK_FUNCTION));
    std::string order;
    for (word e = head.pocket; is_pocket_word(e); e = pword(as_pocket(e), OE_NEXT))
        order += std::to_string(pword(as_pocket(e), OE_FIRST)) + " ";
    EXPECT_EQ(order, "1 1 3 5 9 ");
    pocket* first = as_pocket(head.pocket);
    EXPECT_EQ(first->flags & 0xFFFF, 0x5955u);
    EXPECT_EQ(pocket_block_words(first), uint64_t(OE_WORDS));
    temps_pop(&head);
    release_word(head.pocket);
}

}  // namespace

}  // namespace outline_test
