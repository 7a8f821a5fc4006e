// Script reformatting: depths and outdented keywords, comment lines, and
// functions laid out in place by the function formatter it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../session/script_format.h"

namespace script_format_test {

namespace {

using lines = std::vector<std::u32string>;

// Drops leading blanks only; trailing ones stay, and a line of nothing but blanks comes back
// empty.
std::u32string trimmed(const std::u32string& l) {
    size_t i = l.find_first_not_of(U' ');
    return i == std::u32string::npos ? U"" : l.substr(i);
}

// A stand-in for the function display: the header as written, each other
// line one blank in; a header holding "bad" does not define.
bool display(const lines& text, lines* out) {
    // Refuses before anything is pushed, so the caller's output is untouched. The text must have
    // at least a header line.
    if (trimmed(text[0]).find(U"bad") != std::u32string::npos) return false;
    out->push_back(trimmed(text[0]));
    for (size_t i = 1; i < text.size(); i++) {
        std::u32string t = trimmed(text[i]);
        // Only the last line is special: a closing brace goes back to the header's column and an
        // empty line is dropped. Any other last line is laid out like the body.
        if (i + 1 == text.size() && (t.empty() || t == U"}")) {
            if (t == U"}") out->push_back(t);
            break;
        }
        out->push_back(U" " + t);
    }
    return true;
}

TEST(ScriptFormat, LinesStandAtTheirDepthAndFunctionsAreLaidOut) {
    // In the first case :Access stands level with its class, while fields and nested blocks go one
    // depth in, whatever blanks they came with.
    struct script {
        const char* what;
        lines in, out;
    } cases[] = {
        {"a class with a field, a nested class and a property",
         {U":Class Foo", U":Access Public", U"  :Field x", U":Class Bar", U":Field y", U":EndClass",
          U":Property P", U"  ∇ r←get", U"r←1", U"   ∇", U":EndProperty", U"    :EndClass"},
         {U":Class Foo", U":Access Public", U"    :Field x", U"    :Class Bar", U"        :Field y",
          U"    :EndClass", U"    :Property P", U"        ∇ r←get", U"          r←1", U"        ∇",
          U"    :EndProperty", U":EndClass"}},
        {"comment lines keep their place; a stray closing keyword stays at depth 0",
         {U":Namespace N", U"  ⍝ a note", U":EndNamespace", U"  :EndClass", U"x←1"},
         {U":Namespace N", U"  ⍝ a note", U":EndNamespace", U"  :EndClass", U"x←1"}},
        {"a function that does not define is left as it was",
         {U":Namespace N", U"∇ bad x", U"   y", U"∇", U":EndNamespace"},
         {U":Namespace N", U"∇ bad x", U"   y", U"∇", U":EndNamespace"}},
        {"a dfn over lines is a function; on one line an ordinary line",
         {U":Namespace N", U"f←{", U"⍵+1", U"}", U"g←{⍵}", U":EndNamespace"},
         {U":Namespace N", U"     f←{", U"      ⍵+1", U"     }", U"    g←{⍵}", U":EndNamespace"}},
        {"a del the script does not close leaves its lines",
         {U":Namespace N", U"∇ f", U"x", U":EndNamespace"},
         {U":Namespace N", U"∇ f", U"    x", U":EndNamespace"}},
    };
    // Each depth is 4 columns wide. The dfn at depth 1 shows how the two layouts add up: its
    // header and brace stand after 4 + 1 = 5 blanks, and its body after 6, since display puts one
    // more blank before it.
    for (const script& c : cases) EXPECT_EQ(format_script(c.in, 4, display), c.out) << c.what;
}

}  // namespace

}  // namespace script_format_test
