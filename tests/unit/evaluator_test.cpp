// The evaluator's walk over hand-built token vectors: stranding with its
// look-ahead, parenthesised items and targets, diamonds, and the errors the
// walk raises itself.
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstring>
#include <vector>
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "test_support.h"

namespace evaluator_test {

namespace {

// The evaluator's flags are held outside the workspace, so a walk that ended in an error could
// otherwise affect the next test.
void fresh_workspace() {
    test_support::fresh_workspace();
    evaluator_reset_flags();
}

using test_support::signalled;

// Values are narrowed to 8 bits, so they must lie between -128 and 127. The caller owns the
// reference that comes back and usually passes it on to a variable or a name table.
pocket* int8_vector(std::initializer_list<int> v) {
    pocket* p = pocket_alloc(ET_INT8, 1, v.size());
    int8_t* d = static_cast<int8_t*>(pocket_data(p));
    for (int x : v) *d++ = int8_t(x);
    return p;
}

pocket* char_scalar(char c) {
    pocket* p = pocket_alloc(ET_WCHAR8, 0, 1);
    *static_cast<uint8_t*>(pocket_data(p)) = uint8_t(c);
    return p;
}

// Looks the name up and creates its node if there is none, so repeated calls with one name give
// the same node. The target list test relies on this when it compares pointers.
pocket* name_node(const char* name) {
    return symbol_lookup(name, strlen(name), ET_CHAR8, new_symbol_node, 0);
}

// Takes over the caller's reference to value and releases the old one. Callers that pass a shared
// scalar must therefore add a reference first, as the strand tests do with shared_one().
void set_variable(const char* name, pocket* value) {
    pocket* n = name_node(name);
    release_word(sn_value(n));
    sn_value(n) = as_word(value);
    sn_set_class(n, NC_VARIABLE);
}

// The line's name table: entries are name nodes (given by name) or values.
struct entry {
    // A non-null name selects the name node, and value is then ignored. Otherwise value goes into
    // the table, which takes over its reference.
    const char* name;
    pocket* value;
};
void set_name_table(std::vector<entry> entries) {
    word* b = getspace(3 + entries.size());
    b[1] = 1;
    // The entry count goes in from bit 4 up, so two entries add 0x20 to the kind.
    b[2] = KIND_POCKET_LIST | entries.size() << 4;
    // The slots are zeroed before the table is published, because creating name nodes in the next
    // loop allocates, and the heap must not meet uninitialised words in a live table.
    for (size_t i = 0; i < entries.size(); i++) b[3 + i] = 0;
    name_table_register = word(b);
    for (size_t i = 0; i < entries.size(); i++) {
        pocket* p = entries[i].name ? add_ref(name_node(entries[i].name)) : entries[i].value;
        // The table is reached through its register each time and not through b, since the lookup
        // just above may have allocated and moved the block.
        pword(as_pocket(name_table_register), 3 + i) = as_word(p);
    }
}

// Token bytes after the line's 103, as the tokeniser writes them.
void set_line(std::vector<uint8_t> tokens) {
    tokens.insert(tokens.begin(), TK_EOL);
    pocket* v = pocket_alloc(ET_WCHAR8, 1, 16 + tokens.size());
    uint8_t* d = static_cast<uint8_t*>(pocket_data(v));
    memset(d, 0, 16);
    d[0] = d[1] = 0xFF;
    memcpy(d + 16, tokens.data(), tokens.size());
    release_register(code_register);
    code_register.pocket = as_word(v);
    // The walk goes from right to left, so the cursor starts on the last token, and TK_EOL at the
    // front marks where to stop. Three tokens become four with TK_EOL, which puts the cursor at d
    // + 19.
    code_register.cursor = word(d + 16 + tokens.size() - 1);
}

// Walks one statement and leaves its value in Rslt.
void run_statement() {
    eval_statement_start();
    eval_walk(STEP_NONE);
    finish_pending();
}

pocket* result() { return as_pocket(Rslt.pocket); }
uint64_t length(pocket* p) { return pocket_rank(p) ? pocket_shape(p)[0] : 1; }
pocket* item(pocket* p, uint64_t i) { return as_pocket(static_cast<word*>(pocket_data(p))[i]); }
// Booleans are packed with the first element in the highest bit: element 9 is in byte 1, shifted
// right by 6. The -999 for other types matches no expected value, so a wrong type shows up as a
// failed comparison.
int int_at(pocket* p, uint64_t i) {
    const void* d = pocket_data(p);
    switch (pocket_type(p)) {
        case ET_BOOLEAN: return (static_cast<const uint8_t*>(d)[i >> 3] >> (7 - (i & 7))) & 1;
        case ET_INT8: return static_cast<const int8_t*>(d)[i];
        case ET_INT32: return static_cast<const int32_t*>(d)[i];
        default: return -999;
    }
}

// A name is a single byte, NAME0 plus its index in the name table. A constant takes two bytes, the
// index followed by its token, because the walk meets the token first when going left.
constexpr uint8_t NAME0 = TK_FIRST_NAME;

TEST(EvaluatorStrand, LiteralsSpliceWhileNamesAndParenthesesAreItems) {
    fresh_workspace();
    // x 1 2 with x←5 6: three items, the first the vector 5 6
    set_variable("x", int8_vector({5, 6}));
    set_name_table({{"x", nullptr}, {nullptr, int8_vector({1, 2})}});
    set_line({NAME0, 1, TK_CONSTANT});
    ASSERT_EQ(signalled(run_statement), 0u);
    ASSERT_EQ(pocket_type(result()), ET_NESTED);
    ASSERT_EQ(length(result()), 3u);
    EXPECT_EQ(length(item(result(), 0)), 2u);
    EXPECT_EQ(int_at(item(result(), 0), 1), 6);
    EXPECT_EQ(int_at(item(result(), 2), 0), 2);

    // (1 2) 3: two items
    pocket* three = pocket_alloc(ET_INT8, 0, 1);
    *static_cast<int8_t*>(pocket_data(three)) = 3;
    set_name_table({{nullptr, int8_vector({1, 2})}, {nullptr, three}});
    set_line({TK_LEFT_PAREN, 0, TK_CONSTANT, TK_RIGHT_PAREN, 1, TK_PRIMCONST});
    ASSERT_EQ(signalled(run_statement), 0u);
    ASSERT_EQ(pocket_type(result()), ET_NESTED);
    ASSERT_EQ(length(result()), 2u);
    EXPECT_EQ(length(item(result(), 0)), 2u);
    // The frame opened for the parentheses must be gone once the statement has ended.
    EXPECT_EQ(frame_class_of(si_top()), unsigned(FC_BASE));
}

TEST(EvaluatorStrand, ResultTypeFollowsTheContributions) {
    fresh_workspace();
    set_variable("a", add_ref(shared_one()));
    set_variable("b", add_ref(shared_zero()));
    set_variable("c", add_ref(shared_one()));
    set_variable("f", scalar_int_array(1));
    set_name_table({{"a", nullptr}, {"b", nullptr}, {"c", nullptr}, {"f", nullptr},
                    {nullptr, float_scalar(2.5)}, {nullptr, char_scalar('q')}, {nullptr, add_ref(shared_one())}});
    struct row {
        std::vector<uint8_t> line;
        unsigned type;
        uint64_t n;
    } rows[] = {
        {{NAME0, NAME0 + 1, NAME0 + 2}, ET_BOOLEAN, 3},   // a b c: the shared 0 and 1 are Boolean
        {{NAME0 + 3, 4, TK_PRIMCONST}, ET_FLOAT64, 2},     // f 2.5
        {{5, TK_PRIMCONST, 6, TK_PRIMCONST}, ET_NESTED, 2}, // 'q' 1: characters with numbers
        {{5, TK_PRIMCONST, 5, TK_PRIMCONST}, ET_WCHAR8, 2},
    };
    for (const row& r : rows) {
        set_line(r.line);
        ASSERT_EQ(signalled(run_statement), 0u);
        EXPECT_EQ(pocket_type(result()), r.type);
        EXPECT_EQ(length(result()), r.n);
    }
    // The first row is run again because Rslt now holds the last row's characters. Its values are
    // checked here, after the loop has checked types and lengths.
    set_line({NAME0, NAME0 + 1, NAME0 + 2});
    ASSERT_EQ(signalled(run_statement), 0u);
    EXPECT_EQ(int_at(result(), 0), 1);
    EXPECT_EQ(int_at(result(), 1), 0);
    EXPECT_EQ(int_at(result(), 2), 1);
}

// Characters with a numeric literal box every element into its own scalar:
// an allocation per item, each of which may move every pocket.
TEST(EvaluatorStrand, BoxedElementsSurviveRelocationAtEveryAllocation) {
    fresh_workspace();
    set_variable("x", int8_vector({5, 6}));
    set_name_table({{"x", nullptr}, {nullptr, char_scalar('q')}, {nullptr, int8_vector({1, 2, 3})}});
    set_line({1, TK_PRIMCONST, 2, TK_CONSTANT, NAME0});  // 'q' 1 2 3 x
    // Switched on after the line and table are built, so that the relocations strike during the
    // walk itself, and switched off before the results are read through plain pointers.
    g_debug_flags |= DBG_RELOCATE_COUNTDOWN;
    g_alloc_countdown = 0;
    uint32_t e = signalled(run_statement);
    g_debug_flags &= ~DBG_RELOCATE_COUNTDOWN;
    ASSERT_EQ(e, 0u);
    ASSERT_EQ(pocket_type(result()), ET_NESTED);
    // One character, three numbers from the literal and x as a single item make 1 + 3 + 1 = 5.
    ASSERT_EQ(length(result()), 5u);
    EXPECT_EQ(pocket_type(item(result(), 0)), ET_WCHAR8);
    for (int i = 1; i <= 3; i++) EXPECT_EQ(int_at(item(result(), i), 0), i);
    EXPECT_EQ(int_at(item(result(), 4), 1), 6);
    heap_check_all(0);
}

TEST(EvaluatorWalk, DiamondsRunTheirStatementsLeftToRight) {
    fresh_workspace();
    pocket* one = pocket_alloc(ET_INT8, 0, 1);
    *static_cast<int8_t*>(pocket_data(one)) = 11;
    pocket* two = pocket_alloc(ET_INT8, 0, 1);
    *static_cast<int8_t*>(pocket_data(two)) = 22;
    set_name_table({{nullptr, one}, {nullptr, two}});
    // 11 ⋄ 22 : each separator holds its statement's length, low byte first
    set_line({0, TK_PRIMCONST, 2, 0, TK_DIAMOND, 1, TK_PRIMCONST, 2, 0, TK_DIAMOND});
    int seen[2] = {0, 0};
    ASSERT_EQ(signalled([&] {
                  eval_statement_start();
                  ASSERT_EQ(frame_class_of(si_top()), unsigned(FC_STATEMENTS));
                  eval_walk(STEP_NONE);
                  finish_pending();
                  seen[0] = int_at(result(), 0);
                  // A return of 1 means another statement is ready to be started, and 0 means the
                  // list is finished, after which its frame is off the stack.
                  ASSERT_EQ(statement_list_step(), 1);
                  eval_statement_start();
                  eval_walk(STEP_NONE);
                  finish_pending();
                  seen[1] = int_at(result(), 0);
                  ASSERT_EQ(statement_list_step(), 0);
              }),
              0u);
    EXPECT_EQ(seen[0], 11);
    EXPECT_EQ(seen[1], 22);
    EXPECT_EQ(frame_class_of(si_top()), unsigned(FC_BASE));
}

TEST(EvaluatorWalk, ParenthesisedNamesBecomeATargetList) {
    fresh_workspace();
    // (a b)←1 2 up to the point where ← is applied
    set_name_table({{"a", nullptr}, {"b", nullptr}, {nullptr, int8_vector({1, 2})}});
    set_line({TK_LEFT_PAREN, NAME0, NAME0 + 1, TK_RIGHT_PAREN, TK_LEFT_ARROW, 2, TK_CONSTANT});
    // finish_pending is left out on purpose: the assignment stays pending, with ← in PFUNCTION,
    // the values in Rarg and the targets in Larg.
    ASSERT_EQ(signalled([] {
                  eval_statement_start();
                  eval_walk(STEP_NONE);
              }),
              0u);
    EXPECT_EQ(PFUNCTION, word(TK_LEFT_ARROW));
    EXPECT_EQ(length(as_pocket(Rarg.pocket)), 2u);
    pocket* targets = as_pocket(Larg.pocket);
    ASSERT_EQ(pocket_type(targets), ET_NESTED);
    ASSERT_EQ(length(targets), 2u);
    // The items are the name nodes themselves. Neither name has a value yet, so fetching values
    // here would have raised a value error.
    EXPECT_EQ(item(targets, 0), name_node("a"));
    EXPECT_EQ(item(targets, 1), name_node("b"));
    EXPECT_EQ(frame_class_of(si_top()), unsigned(FC_BASE));
}

TEST(EvaluatorWalk, ErrorsOfTheWalkItself) {
    struct row {
        std::vector<uint8_t> line;
        uint32_t error;
    } rows[] = {
        {{NAME0}, ERR_VALUE},                    // a name without a value
        {{TK_LEFT_PAREN}, ERR_SYNTAX},            // ( without its )
        {{TK_ERR_UNI}, ERR_SYNTAX},
        {{TK_SCALAR_MORVANE}, ERR_NONCE},
        {{TK_LEFT_PAREN, TK_RIGHT_PAREN}, ERR_SYNTAX},  // () outside a dfn guard
        {{TK_SEMICOLON}, ERR_SYNTAX},             // ; outside brackets
    };
    for (const row& r : rows) {
        // Each row starts afresh, since a failed walk may leave frames and flags behind that would
        // change the outcome of the next one.
        fresh_workspace();
        set_name_table({{"undefined_name", nullptr}});
        set_line(r.line);
        EXPECT_EQ(signalled(run_statement), r.error);
    }
}

TEST(EvaluatorTables, FillersAndWrappers) {
    fresh_workspace();
    EXPECT_EQ(signalled([] { monadic_handler_table[TK_NONE](); }), uint32_t(ERR_VALUE));
    EXPECT_EQ(signalled([] { monadic_handler_table[TK_OR](); }), uint32_t(ERR_SYNTAX));
    EXPECT_EQ(signalled([] { dyadic_handler_table[119](); }), uint32_t(ERR_SYNTAX));  // ⎕EX
    EXPECT_EQ(signalled([] { dyadic_handler_table[168](); }), uint32_t(ERR_SYNTAX));  // ⎕WD
    EXPECT_EQ(signalled([] { monadic_handler_table[143](); }), uint32_t(ERR_NONCE));  // ⎕THRD
    // + of a simple non-complex array is the same array, not a copy
    pocket* v = int8_vector({1, 2, 3});
    Rarg.pocket = as_word(v);
    monadic_handler_table[TK_PLUS]();
    // The reference moves from Rarg to Rslt, which is why the right register is empty afterwards.
    EXPECT_EQ(Rslt.pocket, as_word(v));
    EXPECT_EQ(Rarg.pocket, 0u);
    // ⊣ with only a right argument returns it
    release_register(Rslt);
    Rarg.pocket = as_word(int8_vector({4}));
    word r = Rarg.pocket;
    monadic_handler_table[TK_LEFT_TACK]();
    EXPECT_EQ(Rslt.pocket, r);
    // the evaluator flags travel as nineteen bits
    evaluator_reset_flags();
    assign_target_pending = 1;
    evaluator_cells[18] = 1;
    evaluator_cells[20] = 1;
    uint32_t bits = evaluator_flags_pack();
    // Cells 0 to 18 travel, each in the bit of its own number, and the pending assignment flag is
    // bit 4. Cell 20 lies outside that range, so it is not packed and stays 0 after the reset and
    // unpack.
    EXPECT_EQ(bits, (1u << 4) | (1u << 18));
    evaluator_reset_flags();
    evaluator_flags_unpack(bits);
    EXPECT_EQ(assign_target_pending, 1);
    EXPECT_EQ(evaluator_cells[20], 0);
}

}  // namespace

}  // namespace evaluator_test
