// Defining functions from text: header analysis, control-structure linking,
// body assembly, the three text forms of ⎕FX and binding, and the text the
// representations give back.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "text.h"
#include "tokens.h"
#include "util.h"
#include "test_support.h"

namespace fndefine_test {

namespace {

using test_support::chars;
using test_support::lines;

using test_support::signalled;

void fresh() {
    release_slot(&name_table_register);
    test_support::fresh_workspace();
    token_register = 0;
}

std::u32string text_of(pocket* p) {
    std::u32string s;
    for (uint64_t i = 0; i < array_element_count(p); i++) s += char32_t(char_array_item_code(p, i));
    return s;
}

// ⎕FX of the argument; the name fixed, or "#n" for a line index.
std::u32string fx(pocket* arg) {
    test_support::put(REG_RARG, arg);
    result_expected = 1;
    quad_fx();
    pocket* r = as_pocket(Rslt.pocket);
    std::u32string out;
    if (pocket_type(r) < ET_WCHAR8 && pocket_type(r) != ET_CHAR8)
        out = U"#" + std::u32string(1, char32_t('0' + test_support::values(r)[0]));
    else out = text_of(r);
    release_register(Rslt);
    release_register(Rarg);
    return out;
}

std::vector<std::u32string> nr(const std::u32string& name) {
    test_support::put(REG_RARG, chars(name));
    quad_nr();
    std::vector<std::u32string> out;
    pocket* r = as_pocket(Rslt.pocket);
    for (uint64_t i = 0; i < pocket_shape(r)[0] && pocket_kind_of(r) == KIND_NESTED_ARRAY; i++)
        out.push_back(text_of(test_support::item(r, i)));
    release_register(Rslt);
    return out;
}

// The definition a name holds (counted), or nullptr.
pocket* definition_of(const std::u32string& name) {
    test_support::put(REG_RARG, chars(name));
    rarg_name_to_definition(false);
    pocket* d = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    Rarg.pocket = 0;
    return d;
}

// ---- header analysis ----

struct header_case {
    const char32_t* text;
    uint32_t flags;
    const char32_t* name;  // the function's name, "" for none
};

TEST(FnHeader, ShapesOfHeaders) {
    const header_case cases[] = {
        {U"F", 0x401, U"F"},
        {U"F X", 0x405, U"F"},
        {U"R←A F B", 0x42D, U"F"},
        {U"R←{A} F B", 0x43D, U"F"},
        {U"{Z}←A (L OP R) B", 0x5ED, U"OP"},
        {U"Z←(L OP) B", 0x4A5, U"OP"},
        {U"R←F (A B C)", 0xC25, U"F"},
        {U"R←F (A B);C;⎕IO", 0xC25, U"F"},   // locals after the list
        {U"{R}←X (L OP R2)(A B);C", 0xDED, U"OP"},
        {U"R←F (A B);A", 0xC27, U"F"},       // a local repeats a name of the list
        {U"R←F (A B);B", 0xC27, U"F"},       // ... its last name, also the newest
        {U"R←F (A B C);B", 0xC27, U"F"},
        {U"R←F (A B C);C", 0xC27, U"F"},
        {U"R←F (C D);D;E", 0xC27, U"F"},     // ... before other locals
        {U"R←F (C D);E;D", 0xC27, U"F"},
        {U"R←X (L OP R2)(A B);B", 0xDAF, U"OP"},
        {U"R←F (A B);C;D", 0xC25, U"F"},
        {U";C", 0, U""},
        {U"(P Q)←F X", 0x1425, U"F"},
        {U"F;⎕IO;A;B", 0x401, U"F"},
        {U"R←F X;X", 0x427, U"F"},      // a local repeats the right argument
        {U"F;A;B;A", 0x403, U"F"},      // a local given twice
        {U"F;F", 0x401, U"F"},          // the function's own name may be local once
        {U"F;⎕SE", 0, U""},
        {U"{A} F", 0, U""},             // an optional left argument needs a right one
        {U"A F A", 0, U""},             // the left argument is the right one
        {U"A B C D", 0, U""},
        {U"1+2", 0, U""},
        {U"F←{⍵+1}", 0x67D, U""},
        {U"F←{⍺⍺ ⍵}", 0x6FD, U""},
    };
    for (const header_case& c : cases) {
        fresh();
        test_support::put(REG_RARG, chars(c.text));
        discard_line_name_table();
        ASSERT_EQ(tokenise_line(), SCAN_OK) << std::string(c.text, c.text + 1);
        header_descriptor hd;
        analyse_function_header(&hd, as_pocket(token_register));
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(hd.flags, c.flags);
        std::u32string name;
        if (hd.name_token >= TK_FIRST_NAME) {
            pocket* node = as_pocket(pword(as_pocket(name_table_register), 3 + hd.name_token - TK_FIRST_NAME));
            pocket* v = symbol_name_vector(node);
            name = text_of(v);
            test_support::release(v);
        }
        EXPECT_EQ(name, std::u32string(c.name));
    }
}

TEST(FnHeader, LabelCodesCoverEveryIndexOnce) {
    // codes are 12 bits: the direct form must stop where 112 + index no longer fits
    std::vector<bool> used(4096, false);
    for (uint64_t i = 0; i < NAME_LIST_MAX; i++) {
        unsigned code = label_code_of_index(i);
        ASSERT_GT(code, 0u);
        ASSERT_LT(code, 4096u);
        ASSERT_FALSE(used[code]) << i;
        used[code] = true;
        ASSERT_EQ(label_index_of_code(code), int64_t(i));
    }
    EXPECT_EQ(label_code_of_index(4000), 95u);
    EXPECT_EQ(label_index_of_code(0), -1);
}

// ---- control-structure links ----

// The keywords of a function body in source order, each as its code and the
// index (in that order) of the keyword its link leads to (-1 for none).
struct keyword_link {
    unsigned code, depth;
    int to;
    bool operator==(const keyword_link&) const = default;
};

std::vector<keyword_link> links_of(const std::u32string& name) {
    pocket* d = definition_of(name);
    pocket* body = record_body(d);
    const uint8_t* b = body_bytes(body);
    std::vector<uint64_t> at;
    for (unsigned i = 0; i < body_line_count(body); i++) {
        std::vector<uint64_t> line;
        for (int64_t q = int64_t(body_line_last(body, i)); q > int64_t(body_line_start(body, i));
             q = token_step_back(b, q, body_indent_bytes(body)))
            if (b[q] == TK_KEYWORD) line.insert(line.begin(), uint64_t(q - 1));
        at.insert(at.end(), line.begin(), line.end());
    }
    std::vector<keyword_link> out;
    for (uint64_t p : at) {
        uint64_t l = uint64_t(b[p - 2]) << 8 | b[p - 1];
        int to = -1;
        for (size_t k = 0; k < at.size(); k++)
            if (at[k] == l) to = int(k);
        out.push_back({b[p], b[p - 3], to});
    }
    test_support::release(d);
    return out;
}

struct link_case {
    std::initializer_list<std::u32string> body;
    std::vector<keyword_link> links;
};

TEST(CtlLink, StructuresBecomeRings) {
    const link_case cases[] = {
        // :If → :Else → :EndIf → :If
        {{U":If c", U"a", U":Else", U"b", U":EndIf"}, {{0, 0, 1}, {4, 0, 2}, {5, 0, 0}}},
        // the clause end of the :ElseIf line moves in front of it
        {{U":If c1", U":ElseIf c2", U"x", U":EndIf"}, {{0, 0, 2}, {3, 0, 3}, {17, 0, 1}, {5, 0, 0}}},
        // a nested :If has depth 1; :While skips it; :Leave leads to :While
        {{U":While c", U":If d", U":Leave", U":EndIf", U":EndWhile"},
         {{6, 0, 4}, {0, 1, 3}, {26, 2, 0}, {5, 1, 1}, {7, 0, 0}}},
        {{U":For i :In v", U":Continue", U":EndFor"}, {{11, 0, 3}, {12, 0, 0}, {25, 1, 1}, {13, 0, 1}}},
        // :OrIf after :Until takes its loop form
        {{U":Repeat", U"x", U":Until a", U":OrIf b"}, {{8, 0, 1}, {9, 0, 2}, {22, 0, 0}}},
        {{U":Select x", U":Case 1", U"a", U":Else", U"b", U":EndSelect"},
         {{14, 0, 2}, {15, 0, 3}, {17, 0, 1}, {4, 0, 4}, {18, 0, 0}}},
        {{U":GoTo 1", U":Return"}, {{23, 0, 0}, {24, 0, 1}}},
        // a mismatch leaves every link from the faulty structure on empty
        {{U":If c", U":EndWhile"}, {{0, 0, -1}, {7, 0, -1}}},
        {{U":If a", U":EndIf", U":If c", U":Else", U":Else", U":EndIf"},
         {{0, 0, 1}, {5, 0, 0}, {0, 0, -1}, {4, 0, -1}, {4, 0, -1}, {5, 0, -1}}},
    };
    for (const link_case& c : cases) {
        fresh();
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        pocket* text = pocket_alloc(ET_NESTED, 1, c.body.size() + 1);
        static_cast<word*>(pocket_data(text))[0] = as_word(chars(U"F"));
        uint64_t i = 1;
        for (auto& l : c.body) static_cast<word*>(pocket_data(text))[i++] = as_word(chars(l));
        ASSERT_EQ(fx(text), U"F");
        std::vector<keyword_link> got = links_of(U"F");
        ASSERT_EQ(got.size(), c.links.size());
        for (size_t k = 0; k < got.size(); k++) {
            EXPECT_EQ(got[k].code, c.links[k].code) << k;
            EXPECT_EQ(got[k].to, c.links[k].to) << k;
            EXPECT_EQ(got[k].depth, c.links[k].depth) << k;
        }
    }
}

TEST(CtlLink, SessionLineLinksOnlyDfns) {
    fresh();
    for (const char32_t* line : {U":If 1 ⋄ 2 ⋄ :EndIf", U"{⍺←0 ⋄ ⍵}"}) {
        test_support::put(REG_RARG, chars(line));
        discard_line_name_table();
        ASSERT_GE(tokenise_line(), SCAN_OPEN_CONSTRUCT);
        pocket* s = as_pocket(token_register);
        ctl_link_line_reversed(s);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(s);
        const uint8_t* d = static_cast<const uint8_t*>(pocket_data(s));
        std::vector<unsigned> linked;
        for (int64_t q = int64_t(pocket_shape(s)[0]) - 1; q > int64_t(LINE_HEADER_BYTES); q = token_step_back(d, q, 0))
            if (d[q] == TK_KEYWORD) {
                uint64_t p = STREAM_RECORD_HEADER + uint64_t(q) - 1;
                linked.push_back(unsigned(b[p - 2]) << 8 | b[p - 1]);
            }
        bool dfn = line[0] == U'{';
        for (unsigned l : linked) EXPECT_EQ(l != 0, dfn);
    }
}

// ---- text forms of ⎕FX ----

TEST(FnDefine, TextFormsAndFaultyLines) {
    fresh();
    struct form_case {
        pocket* (*make)();
        const char32_t* result;
    };
    const form_case cases[] = {
        {[] { return lines({U"R←A PLUS B", U"R←A+B"}); }, U"PLUS"},
        {[] { return chars(U"     ∇R←A PLUS B\r[1]   R←A+B\r     ∇"); }, U"PLUS"},
        {[] { return chars(U"∇F\r[1]   A←1\r∇"); }, U"F"},
        {[] { return chars(U"∇F\r[2]   A←1\r∇"); }, U"#2"},      // wrong line number
        {[] { return chars(U"∇F\r[1]   A←1\r"); }, U"#1"},       // no closing ∇
        {[] { return chars(U"F"); }, U"F"},                       // one header line
        {[] { return chars(U""); }, U"#1"},                       // no lines at all
        {[] {
             pocket* m = pocket_alloc_matrix(ET_WCHAR32, 3, 3);
             const char32_t t[] = U"F  A←'B←1  ";
             memcpy(pocket_data(m), t, 9 * 4);
             return m;
         },
         U"#2"},                                                  // open quote in row 2
        {[] {
             pocket* v = lines({U"F", U"A←1", U""});
             test_support::release(as_pocket(static_cast<word*>(pocket_data(v))[1]));
             static_cast<word*>(pocket_data(v))[1] = as_word(scalar_int_array(7));
             return v;
         },
         U"#2"},                                                  // a number is no line
        {[] { return lines({U"F", U""}); }, U"F"},                // an empty line is a line
    };
    for (const form_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(fx(c.make()), std::u32string(c.result));
    }
}

TEST(FnDefine, ArgumentErrors) {
    fresh();
    struct error_case {
        pocket* (*make)();
        uint32_t error;
    };
    const error_case cases[] = {
        {[] { return wchar32_scalar('F'); }, ERR_RANK},
        {[] { return pocket_alloc_matrix(ET_INT8, 2, 2); }, ERR_DOMAIN},
        {[] {
             uint64_t shape[3] = {1, 1, 1};
             return pocket_alloc_shaped(ET_WCHAR32, 3, shape);
         },
         ERR_RANK},
        {[] { return scalar_int_array(3); }, ERR_DOMAIN},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        test_support::put(REG_RARG, c.make());
        EXPECT_EQ(test_support::signalled_dropping_temps([] { quad_fx(); }), c.error);
        release_register(Rarg);
    }
}

TEST(FnDefine, ArgumentIsKeptAndIndentationShows) {
    fresh();
    pocket* text = chars(U"∇F\r[1]     A\r∇");
    test_support::put(REG_RARG, text);
    word before = Rarg.pocket;
    defn_fix(DEFN_STATE_QUAD_FX);
    EXPECT_EQ(Rarg.pocket, before);
    release_register(Rslt);
    release_register(Rarg);
    ASSERT_EQ(fx(chars(U"∇F\r[1]     A\r∇")), U"F");
    // blanks past the sixth character belong to the line, but with
    // "AutoFormat" on (the default) lines show indented by their depth
    EXPECT_EQ(nr(U"F"), (std::vector<std::u32string>{U" F", U" A"}));
}

TEST(FnDefine, AnErrorPutsTheCallersNamesBack) {
    fresh();
    // a keyword beyond 65 535 bytes into its line is a LIMIT ERROR of the tokeniser
    std::u32string line = U"A←";
    for (int i = 0; i < 22000; i++) line += U"1+";
    line += U"1 ⋄ {⍵}";
    line_name_table_new();
    word caller_names = name_table_register;
    add_ref(as_pocket(caller_names));
    pocket* caller_tokens = chars(U"tokens");
    token_register = as_word(caller_tokens);
    test_support::put(REG_RARG, lines({U"F", line}));
    int code = test_support::dispatched([] { quad_fx(); });
    EXPECT_NE(code, 0);
    EXPECT_EQ(name_table_register, caller_names);
    EXPECT_EQ(token_register, as_word(caller_tokens));
    test_support::release(as_pocket(caller_names));
    one_shot_error_hook = nullptr;
}

TEST(FnBody, LimitsOfTheBody) {
    // "1+" is three token bytes: 21 845 of them fill 65 535 bytes with the rest
    auto body_of = [](uint64_t pairs) {
        std::u32string line = U"A←";
        for (uint64_t i = 0; i < pairs; i++) line += U"1+";
        line += U"1";
        return lines({U"F", line});
    };
    fresh();
    EXPECT_EQ(fx(body_of(21000)), U"F");
    EXPECT_EQ(fx(body_of(21900)), U"#1");
}

TEST(FnBody, DuplicateLabelsAndHeaderOnlyBody) {
    fresh();
    ASSERT_EQ(fx(lines({U"Z←F", U"L:Z←1", U"L:Z←2"})), U"F");
    pocket* d = definition_of(U"F");
    pocket* body = record_body(d);
    EXPECT_EQ(body_line_count(body), 3u);
    EXPECT_EQ(body_label_code(body, 1), body_label_code(body, 2));
    EXPECT_NE(body_label_code(body, 1), 0u);
    test_support::release(d);
    EXPECT_TRUE(body_duplicate_label);
    ASSERT_EQ(fx(lines({U"G"})), U"G");
    d = definition_of(U"G");
    EXPECT_EQ(body_line_count(record_body(d)), 1u);
    EXPECT_EQ(record_header_flags(d), 0x401u);
    test_support::release(d);
}

// ---- binding ----

TEST(FxBind, NameInUseAndRefix) {
    fresh();
    ASSERT_EQ(fx(lines({U"V"})), U"V");
    pocket* old = definition_of(U"V");
    EXPECT_EQ((old->flags & FR_INHERITED_MASK) >> FR_INHERITED_SHIFT, 1u);
    old->flags = (old->flags & ~FR_INHERITED_MASK) | (2ull << FR_INHERITED_SHIFT);
    test_support::release(old);
    ASSERT_EQ(fx(lines({U"V", U"A←1"})), U"V");
    pocket* now = definition_of(U"V");
    EXPECT_EQ((now->flags & FR_INHERITED_MASK) >> FR_INHERITED_SHIFT, 2u);
    EXPECT_EQ(body_line_count(record_body(now)), 2u);
    test_support::release(now);

    // a name that holds a variable keeps it: nothing is bound
    pocket* node = lookup_trimmed_name(u"W", 1);
    if (!node) {
        symbol_lookup(u"W", 1, ET_WCHAR16, new_symbol_node, 0);
        node = lookup_trimmed_name(u"W", 1);
    }
    ASSERT_NE(node, nullptr);
    sn_value(node) = as_word(scalar_int_array(5));
    sn_set_class(node, NC_VARIABLE);
    EXPECT_EQ(fx(lines({U"W", U"A←1"})), U"#1");
    node = lookup_trimmed_name(u"W", 1);
    EXPECT_EQ(sn_class(node), unsigned(NC_VARIABLE));
    EXPECT_EQ(test_support::values(as_pocket(sn_value(node)))[0], 5);
}

TEST(FnRep, Representations) {
    fresh();
    ASSERT_EQ(fx(lines({U"A←F", U"B"})), U"F");
    test_support::put(REG_RARG, chars(U"F"));
    quad_vr();
    EXPECT_EQ(text_of(as_pocket(Rslt.pocket)), U"     ∇ A←F\r[1]    B\r     ∇");
    release_register(Rslt);
    test_support::put(REG_RARG, chars(U"F"));
    quad_cr();
    EXPECT_EQ(test_support::shape(as_pocket(Rslt.pocket)), (std::vector<uint64_t>{2, 4}));
    EXPECT_EQ(text_of(as_pocket(Rslt.pocket)), U" A←F B  ");
    release_register(Rslt);
    // not a displayable definition: the empty forms
    test_support::put(REG_RARG, chars(U"NOSUCH"));
    quad_cr();
    EXPECT_EQ(test_support::shape(as_pocket(Rslt.pocket)), (std::vector<uint64_t>{0, 0}));
    release_register(Rslt);
    EXPECT_TRUE(nr(U"NOSUCH").empty());
    test_support::put(REG_RARG, scalar_int_array(1));
    EXPECT_EQ(test_support::signalled_dropping_temps([] { quad_nr(); }), uint32_t(ERR_DOMAIN));
}

// The bounds of each line of a definition, and the codes for a line that is
// not there and for something that is not code.
int line_cursor_code(pocket* code, unsigned i, uint64_t* start, uint64_t* last) {
    int got = setjmp(test_support::sys_jb);
    if (got) return got;
    system_error_hook = test_support::sys_hook;
    code_line_cursor(code, i, start, last);
    system_error_hook = nullptr;
    return 0;
}

TEST(FnRep, LineCursorBoundsAndFaults) {
    fresh();
    ASSERT_EQ(fx(lines({U"F", U"A←1", U"B←2"})), U"F");
    pocket* d = definition_of(U"F");
    ASSERT_NE(d, nullptr);
    pocket* body = record_body(d);
    uint64_t start = 0, last = 0;
    for (unsigned i = 0; i < 3; i++) {
        ASSERT_EQ(line_cursor_code(body, i, &start, &last), 0);
        EXPECT_EQ(start, body_line_start(body, i));
        EXPECT_EQ(last, body_line_last(body, i));
        EXPECT_LE(start, last);
    }
    EXPECT_EQ(line_cursor_code(body, 3, &start, &last), 465);
    // a token stream is one line: its tokens after the line header
    pocket* stream = pocket_alloc(ET_WCHAR8, 1, LINE_HEADER_BYTES + 4);
    ASSERT_EQ(line_cursor_code(stream, 0, &start, &last), 0);
    EXPECT_EQ(start, uint64_t(STREAM_FIRST_TOKEN));
    EXPECT_EQ(last, uint64_t(STREAM_RECORD_HEADER + LINE_HEADER_BYTES + 3));
    EXPECT_EQ(line_cursor_code(stream, 1, &start, &last), 465);
    pocket* number = scalar_int_array(7);
    EXPECT_EQ(line_cursor_code(number, 0, &start, &last), 466);
    test_support::release(stream);
    test_support::release(number);
    test_support::release(d);
}

}  // namespace

}  // namespace fndefine_test
