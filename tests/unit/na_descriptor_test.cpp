// The ⎕NA descriptor language: what each descriptor parses into, and the
// error and message each faulty one is reported with.
#include <gtest/gtest.h>
#include <string>
#include "error.h"
#include "../../interop/na_descriptor.h"
#include "../../interop/na_text.h"

namespace na_descriptor_test {

namespace {

// Parses one descriptor and, when that fails, turns the fault left in the record into its message.
// An empty string comes back both for a successful parse and for a fault that na_error_text yields
// no text for, so callers must compare the error number as well.
std::u16string parse_message(const std::u16string& text, uint32_t* error) {
    // The record is static, so each call parses into what the previous call left there. The rows
    // therefore also depend on a parse not being swayed by an earlier fault.
    static na_descriptor d;
    if (na_parse_text(text.data(), text.size(), &d)) {
        *error = 0;
        return u"";
    }
    *error = d.error;
    // The result is read up to its terminating null, so a successful call has to leave one within
    // these 256 units. The longest expected messages here, which quote the whole descriptor, stay
    // well below that.
    char16_t out[256];
    return na_error_text(text.data(), text.size(), &d, out, 256) ? std::u16string(out) : u"";
}

TEST(NaDescriptor, FaultsGiveTheirErrorsAndMessages) {
    const std::u16string at = u"⎕NA errored at ";
    // Most messages quote the descriptor after the common prefix, without its leading blanks: "
    // I16 lib|f" is quoted as "I16 lib|f". Four faults inside a structure, and the empty
    // structure, give a bare message instead. Nesting 65 braces deep gives ERR_LIMIT with no text,
    // and the last two rows must parse.
    struct { std::u16string text; uint32_t error; std::u16string message; } cases[] = {
        {u"I4 lib|f <C[0]", ERR_DOMAIN, at + u"I4 lib|f <C[0] - zero dimensioned array invalid"},
        {u"  I16 lib|f", ERR_DOMAIN, at + u"I16 lib|f - invalid specification"},
        {u"C8 lib|f", ERR_DOMAIN, at + u"C8 lib|f - invalid width"},
        {u"lib|f {I4 <I4}", ERR_DOMAIN, u"<=> inside of a structure specification"},
        {u"lib|f {I4 >0C}", ERR_DOMAIN, u"<=> inside of a structure specification"},
        {u"lib|f {I4 C[]}", ERR_DOMAIN, u"[] inside of a structure specification"},
        {u"lib|f {UTF8}", ERR_DOMAIN, u"UTF type inside of a structure specification"},
        {u"lib|f {{}}", ERR_DOMAIN, u"Empty structure"},
        {u"lib|f & <PP", ERR_DOMAIN, at + u"lib|f & <PP - PP cannot be asynchronous"},
        {u"lib|f & ∇(P)", ERR_DOMAIN, at + u"lib|f & ∇(P) - ∇ cannot be asyncronous"},
        {u"lib|f <∇(P)", ERR_DOMAIN, at + u"lib|f <∇(P) - ∇ cannot use <=>"},
        {u"lib|f ∇[2](P)", ERR_DOMAIN, at + u"lib|f ∇[2](P) - ∇ can't take []"},
        {u"lib|f ∇ P", ERR_DOMAIN, at + u"lib|f ∇ P - Callback with no ("},
        {u"lib|f ∇(P", ERR_DOMAIN, at + u"lib|f ∇(P - Callback with no )"},
        {u"lib|f A", ERR_DOMAIN, at + u"lib|f A - A or Z or PP needs <=>"},
        {u"lib|f <0Z", ERR_DOMAIN, at + u"lib|f <0Z - A or Z or PP can't use 0 or #"},
        {u"lib|f <A[]", ERR_DOMAIN, at + u"lib|f <A[] - A or Z or PP can't take []"},
        {u"lib|f UTF8", ERR_DOMAIN, at + u"lib|f UTF8 - UTF needs <=>"},
        {u"lib|f <UTF", ERR_DOMAIN, at + u"lib|f <UTF - UTF must specify a width"},
        {u"lib|f 0C", ERR_DOMAIN, at + u"lib|f 0C - 0 or # must be preceded by one of <=>"},
        {u"lib|f <Q", ERR_DOMAIN, at + u"lib|f <Q - invalid type letter"},
        {u"lib|f <", ERR_DOMAIN, at + u"lib|f < - invalid termination"},
        {u"lib|f <C[3", ERR_DOMAIN, at + u"lib|f <C[3 - mismatched []"},
        {u"lib|f <C[3x]", ERR_DOMAIN, at + u"lib|f <C[3x] - too much between []"},
        {u"lib|f {I4", ERR_DOMAIN, at + u"lib|f {I4 - mismatched {}"},
        {u"<I4 lib|f", ERR_DOMAIN, at + u"<I4 lib|f - result specification can't use <=>"},
        {u"C[2] lib|f", ERR_DOMAIN, at + u"C[2] lib|f - result specification can't use []"},
        {u"I4x lib|f", ERR_DOMAIN, at + u"I4x lib|f - invalid specification"},
        {u"I4 lib f", ERR_DOMAIN, at + u"I4 lib f - the | is absent"},
        {u"libf", ERR_DOMAIN, at + u"libf - no |"},
        {u"lib|", ERR_DOMAIN, at + u"lib| - no function name"},
        {u" |f", ERR_DOMAIN, at + u"|f - no dll name"},
        {u"lib|-f", ERR_DOMAIN, at + u"lib|-f - invalid function name"},
        {u"\"lib|f", ERR_DOMAIN, at + u"\"lib|f - mismatched \"\""},
        {u"I4 \"lib\" x|f", ERR_DOMAIN, at + u"I4 \"lib\" x|f - | expected sooner"},
        {u"lib|99999999", ERR_DOMAIN, at + u"lib|99999999 - invalid ordinal number"},
        {u"lib|f " + std::u16string(65, u'{') + u"I4" + std::u16string(65, u'}'), ERR_LIMIT, u""},
        {u"I4 lib|f <C[]", 0, u""},
        {u"lib|f {I4 I4}[2] =#U2[] >0T[] <UTF16 F4 J D DD P", 0, u""},
    };
    for (auto& c : cases) {
        uint32_t error;
        std::u16string m = parse_message(c.text, &error);
        // The label narrows each UTF-16 unit to a char, so ∇ (U+2207) is mangled in failure
        // output. The comparison itself uses the full text.
        EXPECT_EQ(error, c.error) << std::string(c.text.begin(), c.text.end());
        EXPECT_TRUE(m == c.message) << std::string(c.text.begin(), c.text.end());
    }
    std::u16string seventeen = u"lib|f";
    // Each pass appends one well-formed callback argument, so only their number can be at fault.
    // The check below looks at the ending alone because the message quotes the long descriptor
    // first.
    for (int i = 0; i < 17; i++) seventeen += u" ∇(P)";
    uint32_t error;
    EXPECT_TRUE(parse_message(seventeen, &error).ends_with(u" - Too many callbacks"));
}

TEST(NaDescriptor, PartsOfASoundDescriptor) {
    static na_descriptor d;
    // A library name is upper-cased, and a lower-case ".dll" is added when it has no extension. A
    // C or C32 suffix is dropped first, so "kernel32.C32" gives "KERNEL32.dll", while an explicit
    // ".dll" becomes ".DLL". Names such as "libc.so.6" or one ending in a slash gain nothing. The
    // ∣ in one row is a different character from | and must separate just as well.
    struct { std::u16string text; std::u16string library; const char* function; bool result; unsigned args; } cases[] = {
        {u"kernel32|GetTickCount", u"KERNEL32.dll", "GetTickCount", false, 0},
        {u"U4 kernel32.C32|GetTickCount", u"KERNEL32.dll", "GetTickCount", true, 0},
        {u"U4 kernel32.dll|GetTickCount", u"KERNEL32.DLL", "GetTickCount", true, 0},
        {u"I4 user32|MessageBox* P <0T =I4", u"USER32.dll", "MessageBoxW", true, 3},
        {u"I4 libc.so.6∣abs I4", u"LIBC.SO.6", "abs", true, 1},
        {u"I4 \"my lib/x\" . C|f", u"MY LIB/X.dll", "f", true, 0},
        {u"I4 /usr/lib/|f", u"/USR/LIB/", "f", true, 0},
    };
    for (auto& c : cases) {
        ASSERT_TRUE(na_parse_text(c.text.data(), c.text.size(), &d)) << std::string(c.text.begin(), c.text.end());
        EXPECT_TRUE(std::u16string(d.library, d.library_length) == c.library) << std::string(c.text.begin(), c.text.end());
        EXPECT_STREQ(d.function, c.function);
        // A descriptor without a result specification leaves this pointer null, as in the first
        // row.
        EXPECT_EQ(d.result != nullptr, c.result);
        EXPECT_EQ(d.arg_count, c.args);
    }
    // A name made only of digits after the bar selects the function by number.
    const std::u16string ordinal = u"I4 kernel32|12";
    ASSERT_TRUE(na_parse_text(ordinal.data(), ordinal.size(), &d));
    EXPECT_TRUE(d.by_ordinal);
    EXPECT_EQ(d.ordinal, 12u);
    const std::u16string packed = u"lib|f {I1 I4 {C2 F8}[2]}";
    ASSERT_TRUE(na_parse_text(packed.data(), packed.size(), &d));
    // I1 and I4 take 1 + 4 = 5 bytes; the inner structure takes 2 + 8 = 10 and is repeated twice,
    // giving 25 in all.
    EXPECT_EQ(d.args->width, 5u + 2u * 10u);   // no padding between members
    const std::u16string wide = u"I4 user32|MessageBox*";
    ASSERT_TRUE(na_parse_text(wide.data(), wide.size(), &d));
    // Counts "MessageBox" alone, without the asterisk or the W that replaces it in the function
    // name.
    EXPECT_EQ(d.default_name_length, 10u);
}

TEST(NaDescriptor, CallbackFormsGiveTheirArityOrMessage) {
    static na_descriptor d;
    // Every row passes the parser; it is na_callback_form that accepts or refuses the form. The
    // pair <PP >PP is accepted with arity 0, but the same two in reverse order are refused, as are
    // 17 parameters.
    struct { std::u16string text; unsigned arity; const char16_t* message; } cases[] = {
        {u"lib|f ∇(P)", 1, nullptr},
        {u"lib|f ∇(P P  P)", 3, nullptr},
        {u"lib|f ∇(<PP >PP)", 0, nullptr},
        {u"lib|f ∇(F8)", 0, u"unsupported callback syntax"},
        {u"lib|f ∇(<P)", 0, u"unsupported callback syntax"},
        {u"lib|f ∇(P[2])", 0, u"unsupported callback syntax"},
        {u"lib|f ∇()", 0, u"unsupported callback syntax"},
        {u"lib|f ∇(>PP <PP)", 0, u"unsupported callback syntax"},
        {u"lib|f ∇(P P P P P P P P P P P P P P P P P)", 0, u"unsupported callback syntax"},
        {u"lib|f ∇ (P)", 0, u"invalid callback"},
        {u"lib|f ∇(P Q)", 0, u"invalid callback"},
    };
    for (auto& c : cases) {
        std::string what(c.text.begin(), c.text.end());
        ASSERT_TRUE(na_parse_text(c.text.data(), c.text.size(), &d)) << what;
        // Index 0 is passed below, so there must be a callback at that position.
        ASSERT_EQ(d.callback_count, 1) << what;
        // No row expects 99, so an accepted form that never stored its arity would fail, even
        // where 0 is expected.
        unsigned arity = 99;
        const char16_t* m = na_callback_form(c.text.data(), c.text.size(), &d, 0, &arity);
        // Refused rows compare only the message; their arity of 0 is a filler. The null test comes
        // first because a string can't be built from a null pointer.
        if (c.message) {
            EXPECT_TRUE(m && std::u16string(m) == c.message) << what;
        } else {
            EXPECT_EQ(m, nullptr) << what;
            EXPECT_EQ(arity, c.arity) << what;
        }
    }
}

TEST(NaText, Utf8IsDecodedStrictlyAndUtf16PairsOnlyInsideTheCount) {
    struct { std::string bytes; int64_t count; } utf8[] = {
        {"abc", 3}, {"\xC3\xA9", 1}, {"\xF0\x9F\x98\x80", 1},
        {"\xC0\x80", -1},               // over-long
        {"\xE0\x80\xAF", -1},           // over-long
        {"\xED\xA0\x80", -1},           // a surrogate
        {"\xF4\x90\x80\x80", -1},       // above U+10FFFF
        {"\xE2\x82", -1},               // cut short
        {"\x80", -1},
    };
    // With a null output the decoder only returns the number of code points, or -1 if any part is
    // malformed.
    for (auto& c : utf8)
        EXPECT_EQ(na_utf8_decode(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), nullptr), c.count);
    // Seven units give six code points, since only 0xD83D 0xDE00 combine: 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600.
    const uint16_t units[] = {0x61, 0xD83D, 0xDE00, 0xD83D, 0x62, 0xDC00, 0xD83D};
    uint32_t out[8];
    ASSERT_EQ(na_utf16_decode(units, 7, out), 6u);
    EXPECT_EQ(out[1], 0x1F600u);
    EXPECT_EQ(out[2], 0xD83Du);   // a high surrogate before a non-surrogate stays itself
    EXPECT_EQ(out[4], 0xDC00u);
    EXPECT_EQ(out[5], 0xD83Du);   // the last unit: no partner read past the count
    // The unit after this one in the array is its matching low surrogate, so reading beyond the
    // count of 1 would produce 0x1F600 here.
    ASSERT_EQ(na_utf16_decode(units + 1, 1, out), 1u);
    EXPECT_EQ(out[0], 0xD83Du);
    uint8_t b[4];
    // A surrogate has no UTF-8 form and yields length 0, while the highest code point needs all
    // four bytes of the buffer.
    EXPECT_EQ(na_utf8_encode(0xD800, b), 0u);
    EXPECT_EQ(na_utf8_encode(0x10FFFF, b), 4u);
}

}  // namespace

}  // namespace na_descriptor_test
