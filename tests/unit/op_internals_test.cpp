// Operator internals: derived-function records and the references they hold,
// the namespace binding of operands, operator frames, axis lists and the
// dyadic scalar functions with an explicit axis list.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "test_support.h"
#include "axis.h"
#include "evaluator.h"
#include "names.h"
#include "nspath.h"
#include "op.h"

namespace op_internals_test {

using namespace test_support;

namespace {

// Serves as the clean-up callable for run_both_ways and is also called directly where a loop puts
// new values in the registers. It releases just these six places, so a test that stores a
// reference anywhere else, such as in a frame or a temps node, has to give that one back itself.
void clear_registers() {
    release_register(Larg);
    release_register(Rarg);
    release_register(Rslt);
    release_slot(&PFUNCTION);
    release_slot(&axis_register);
    release_slot(&next_token_register);
}

// Elements count up from start with the last axis varying fastest: shape 2 3 4 with start 0 puts
// i*12 + j*4 + k at position i, j, k, a formula the axis test below relies on. The caller owns the
// returned reference.
pocket* shaped_int(std::vector<uint64_t> shape, int start) {
    pocket* p = pocket_alloc_shaped(ET_INT32, unsigned(shape.size()), shape.data());
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    // d is a raw address into the pocket, and pockets can move on allocation, so nothing in this
    // loop may allocate.
    for (uint64_t i = 0; i < count(p); i++) d[i] = start + int32_t(i);
    return p;
}

TEST(DerivedRecord, SharedRecordIsCopiedAndEachOperandReleasedOnce) {
    run_both_ways([] { fresh_workspace(); }, clear_registers, [] {
        // the operand is also held by Rarg, so its count shows every holder
        Rarg.pocket = as_word(vec(ET_INT32, {1, 2, 3}));
        pocket* t = token_pocket_new(TK_SLASH);
        // The record owns a count of a pocket operand, hence the add_ref. The right operand set
        // next is a bare token code and carries no count.
        pword(t, TP_LEFT) = as_word(add_ref(as_pocket(Rarg.pocket)));
        pword(t, TP_RIGHT) = TK_PLUS;
        PFUNCTION = as_word(t);
        Rslt.pocket = as_word(add_ref(t));   // a second holder: shared
        // The slot's address is passed because the slot itself is changed: PFUNCTION ends up with
        // a private copy and gives up its hold on the old record, which leaves both records with
        // one holder each.
        op([] { token_pocket_unshare(&PFUNCTION); });
        ASSERT_NE(PFUNCTION, Rslt.pocket);
        EXPECT_EQ(as_pocket(PFUNCTION)->ref_count, 1u);
        EXPECT_EQ(as_pocket(Rslt.pocket)->ref_count, 1u);
        EXPECT_EQ(tp_word(PFUNCTION, TP_LEFT), Rarg.pocket);
        EXPECT_EQ(tp_word(PFUNCTION, TP_RIGHT), word(TK_PLUS));
        EXPECT_EQ(tp_word(PFUNCTION, TP_CODE), word(TK_SLASH));
        // The three holders are Rarg, the original record and the copy. Copying a record therefore
        // has to add a count for each pocket operand, or the two releases below would take the
        // operand away from Rarg.
        EXPECT_EQ(as_pocket(Rarg.pocket)->ref_count, 3u);
        // an unshared record is changed in place
        word before = PFUNCTION;
        token_pocket_unshare(&PFUNCTION);
        EXPECT_EQ(PFUNCTION, before);
        // The last release of a record also releases its operands, so the count falls from 3 to 2
        // here and to 1 when Rslt lets go of the other record.
        release_slot(&PFUNCTION);
        EXPECT_EQ(as_pocket(Rarg.pocket)->ref_count, 2u);
        release_register(Rslt);
        EXPECT_EQ(as_pocket(Rarg.pocket)->ref_count, 1u);

        // new_from takes the slot's reference over
        Larg.pocket = as_word(add_ref(as_pocket(Rarg.pocket)));
        pocket* w = nullptr;
        // The count stays at 2 across the call, because the reference moves from Larg into the new
        // record's TP_CODE and none is added.
        op([&] { w = token_pocket_new_from(&Larg.pocket); });
        EXPECT_EQ(Larg.pocket, 0u);
        EXPECT_EQ(pword(w, TP_CODE), Rarg.pocket);
        EXPECT_EQ(as_pocket(Rarg.pocket)->ref_count, 2u);
        // The new record is put in a slot so that release_slot can free it, along with the hold in
        // its TP_CODE.
        PFUNCTION = as_word(w);
        release_slot(&PFUNCTION);
        EXPECT_EQ(as_pocket(Rarg.pocket)->ref_count, 1u);
    });
}

// A namespace named in the current one, as ⎕NS would make it.
pocket* named_space(const char16_t* name, uint64_t length) {
    // Inserts the name if it is absent. The value is looked up again at the end instead of
    // returning ns, since that address dates from before later calls. The result is borrowed: no
    // count is added, and a caller that stores it must call add_ref.
    pocket* node = symbol_lookup(name, length, ET_WCHAR16, new_symbol_node, 0);
    pocket* ns = new_namespace(node);
    word w = as_word(ns);
    release_slot(&w);   // the name's value holds it
    return as_pocket(sn_value(symbol_lookup(name, length, ET_WCHAR16, lookup_no_insert, 0)));
}

TEST(NamespaceBinding, OnlyFunctionsThatDependOnTheNamespaceAreWrapped) {
    fresh_workspace();
    struct { word code; bool wrapped; } cases[] = {
        {TK_PLUS, false},   {TK_TIMES, false},  {TK_RHO, false},   {TK_SLASH, false},
        {TK_RIGHT_TACK, false}, {TK_DOMINO, false}, {TK_DIVIDE, true}, {TK_IOTA, true},
        {TK_EQUAL, true},   {TK_UPSTILE, true}, {TK_FORMAT, true},
    };
    pocket* root = current_space();
    for (auto c : cases) {
        pocket* t = token_pocket_new(TK_EACH);
        pword(t, TP_LEFT) = c.code;
        // The second argument picks the operand, 0 for TP_LEFT and 1 for TP_RIGHT. The returned
        // pointer replaces t, because wrapping allocates and the record may then lie elsewhere.
        t = bind_to_namespace(t, 0);
        word f = pword(t, TP_LEFT);
        if (!c.wrapped) {
            EXPECT_EQ(f, c.code) << c.code;
        } else {
            // An assertion, not an expectation, because the lines below read f as a record and a
            // bare token code is not one.
            ASSERT_TRUE(is_space_bound_function(f)) << c.code;
            EXPECT_EQ(tp_word(f, TP_LEFT), c.code);
            EXPECT_EQ(tp_word(f, TP_RIGHT), as_word(root));
            EXPECT_TRUE(as_pocket(f)->flags & TP_CLOSED_FLAG);
            // a binding is never wrapped again
            EXPECT_EQ(pword(bind_to_namespace(t, 0), TP_LEFT), f);
        }
        // t has the only reference to the record, so this release also frees the binding and its
        // hold on the root namespace before the next row.
        word w = as_word(t);
        release_slot(&w);
    }
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(NamespaceBinding, RightOperandKeepsTheNamespaceTheWalkCameFrom) {
    run_both_ways([] { fresh_workspace(); }, clear_registers, [] {
        pocket* ns = named_space(u"ns", 2);
        // Taken after ns is made, so that anything its creation adds to the root's count is
        // already in the baseline.
        uint64_t root_count = current_space()->ref_count;
        // a dotted name: a space frame saved the root, a chain frame above it,
        // and the walk runs in ns
        push_space_frame();
        frame_payload(push_slots_frame(MK_CHAIN, 1, 1))[0] = 0;
        // Must follow push_space_frame: the frame saves the namespace that is current when it is
        // pushed, and the right operand is expected to be bound to that saved one, not to ns.
        set_current_space(as_word(ns));
        PFUNCTION = as_word(token_pocket_new(TK_DOT));
        tp_word(PFUNCTION, TP_LEFT) = TK_DIVIDE;
        tp_word(PFUNCTION, TP_RIGHT) = TK_EQUAL;
        // The right operand is bound first and the record it returns goes on to the left one. The
        // final result is dropped, and the checks read PFUNCTION, so both bindings must end up in
        // the record that PFUNCTION holds.
        op([] {
            pocket* t = bind_to_namespace(as_pocket(PFUNCTION), 1);
            bind_to_namespace(t, 0);
        });
        // Fetched from its root slot after the calls rather than kept from before them, since
        // allocation can move a pocket.
        pocket* root = as_pocket(root_slot(RS_ROOT_SPACE));
        word right = tp_word(PFUNCTION, TP_RIGHT), left = tp_word(PFUNCTION, TP_LEFT);
        ASSERT_TRUE(is_space_bound_function(right));
        ASSERT_TRUE(is_space_bound_function(left));
        EXPECT_EQ(tp_word(right, TP_RIGHT), as_word(root));
        EXPECT_EQ(tp_word(left, TP_RIGHT), root_slot(RS_CURRENT_SPACE));
        EXPECT_NE(tp_word(left, TP_RIGHT), as_word(root));
        // The count below is compared with one taken before the frames were pushed, so both have
        // to be off first, the chain frame before the space frame beneath it.
        pop_frame();
        pop_space_frame();
        // one count per binding, given back when the derived function goes
        EXPECT_EQ(root->ref_count, root_count + 1);
        release_slot(&PFUNCTION);
        EXPECT_EQ(as_pocket(root_slot(RS_ROOT_SPACE))->ref_count, root_count);
    });
}

// complete_derived leaves through the machine (resumed_with stands in for
// it). An operator reached through another namespace runs there: the operands
// written here are bound to this namespace when its left operand arrives. A
// primitive operator of this namespace binds nothing.
TEST(NamespaceBinding, CompletionBindsOperandsOfAnOperatorFromElsewhere) {
    // A right operand of 0 means there is none. TK_IOTA appears twice, with and without the
    // foreign operator, to show that the operator's origin decides the binding; TK_PLUS stays bare
    // even under a foreign operator because it does not depend on the namespace.
    struct { bool elsewhere; word right; bool right_bound; } cases[] = {
        {true, 0, false}, {true, TK_IOTA, true}, {true, TK_PLUS, false}, {false, TK_IOTA, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.elsewhere * 10 + c.right_bound);
        run_both_ways([] { fresh_workspace(); }, clear_registers, [&] {
            pocket* ns = named_space(u"ns", 2);
            pocket* t = token_pocket_new(TK_EACH);
            PFUNCTION = as_word(t);
            if (c.elsewhere) {
                pocket* b = token_pocket_new(69);
                pword(b, TP_LEFT) = TK_DOT;
                // Looked up again because the allocation of b may have moved the namespace since
                // the first lookup. The binding owns a count of it, hence the add_ref below.
                ns = as_pocket(sn_value(symbol_lookup(u"ns", 2, ET_WCHAR16, lookup_no_insert, 0)));
                pword(b, TP_RIGHT) = as_word(add_ref(ns));
                b->flags |= TP_CLOSED_FLAG;
                // Overwriting is enough, as the old TP_CODE was a bare token code with nothing to
                // release. The sole reference to b passes to the record.
                tp_word(PFUNCTION, TP_CODE) = as_word(b);
            }
            tp_word(PFUNCTION, TP_RIGHT) = c.right;
            // The left operand arrives as the next token; complete_derived must take it from here
            // and leave the register at 0.
            next_token_register = TK_DIVIDE;
            int code = 0;
            op([&] { code = resumed_with([] { complete_derived(); }); });
            EXPECT_EQ(code, int(EXEC_CONTINUE));
            EXPECT_EQ(next_token_register, 0u);
            word left = tp_word(PFUNCTION, TP_LEFT), right = tp_word(PFUNCTION, TP_RIGHT);
            if (c.elsewhere) {
                ASSERT_TRUE(is_space_bound_function(left));
                EXPECT_EQ(tp_word(left, TP_LEFT), word(TK_DIVIDE));
                // The binding names the namespace where the operand was written, which is the
                // current one, and not ns, where the operator itself came from.
                EXPECT_EQ(tp_word(left, TP_RIGHT), root_slot(RS_CURRENT_SPACE));
            } else {
                EXPECT_EQ(left, word(TK_DIVIDE));
            }
            // right is 0 in the first row, so the predicate has to accept an empty slot and answer
            // false.
            EXPECT_EQ(is_space_bound_function(right), c.right_bound);
            if (!c.right_bound) EXPECT_EQ(right, c.right);
        });
    }
}

TEST(OperatorFrame, KeepsTheWalksTokenAndReleasesItsSlotsWhenPopped) {
    run_both_ways([] { fresh_workspace(); }, clear_registers, [] {
        uint64_t depth = si_frame_count;
        next_token_register = as_word(vec(ET_INT32, {7}));
        Rarg.pocket = as_word(vec(ET_INT32, {1, 2}));
        op([] {
            // The frame gets two reference slots, numbered from 1, and three plain words, numbered
            // from 0. Pushing also moves the pending token out of next_token_register, which
            // popping puts back.
            pocket* f = operator_frame_push(TK_EACH, 2, 3);
            EXPECT_EQ(next_token_register, 0u);
            // A reference slot owns what is stored in it and is released by the pop, so the value
            // needs its own count: 2 while the frame stands, 1 afterwards. Plain words are never
            // counted.
            of_ref(f, 1) = as_word(add_ref(as_pocket(Rarg.pocket)));
            of_plain(f, 0) = 11;
            of_plain(f, 2) = 33;
            // allocations move the frame: it is found again from the top
            for (int i = 0; i < 4; i++) {
                pocket* junk = vec(ET_INT32, {double(i)});
                word w = as_word(junk);
                release_slot(&w);
            }
            f = operator_frame_top(TK_EACH);
            EXPECT_EQ(of_ref(f, 1), Rarg.pocket);
            // This slot was never written. It has to read 0, since the pop releases reference
            // slots and would otherwise act on a stray word.
            EXPECT_EQ(of_ref(f, 2), 0u);
            EXPECT_EQ(of_plain(f, 0), 11u);
            EXPECT_EQ(of_plain(f, 2), 33u);
        });
        EXPECT_EQ(as_pocket(Rarg.pocket)->ref_count, 2u);
        operator_frame_pop();
        EXPECT_EQ(si_frame_count, depth);
        EXPECT_EQ(as_pocket(Rarg.pocket)->ref_count, 1u);
        ASSERT_TRUE(is_pocket_word(next_token_register));
        EXPECT_EQ(values(as_pocket(next_token_register)), V({7}));
    });
}

TEST(AxisList, OriginRangeCountAndRepeats) {
    fresh_workspace();
    // Axes in the register count from 1 and the output from 0, so 2 1 becomes 1 0. An empty list
    // is valid and yields no indices. The last row gives sixteen axes for rank 15; each value is
    // in range, so the length alone is at fault.
    struct { std::vector<double> axes; bool matrix; unsigned rank; uint32_t en, line; std::vector<uint32_t> out; } cases[] = {
        {{2, 1}, false, 2, 0, 0, {1, 0}},
        {{3}, false, 3, 0, 0, {2}},
        {{}, false, 0, 0, 0, {}},
        {{0}, false, 3, ERR_RANK, 1356, {}},   // below the origin
        {{4}, false, 3, ERR_RANK, 1356, {}},   // one past the last axis
        {{1, 2}, true, 3, ERR_RANK, 1347, {}}, // a matrix of axes
        {std::vector<double>(16, 1), false, 15, ERR_LENGTH, 1348, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        pocket* a = pocket_alloc(ET_INT32, 1, c.axes.size());
        // pocket_alloc is given a rank and an element count but no shape, so the length of the
        // vector is written by hand.
        a->w[0] = c.axes.size();
        for (size_t i = 0; i < c.axes.size(); i++) static_cast<int32_t*>(pocket_data(a))[i] = int32_t(c.axes[i]);
        if (c.matrix) {
            uint64_t shape[2] = {1, c.axes.size()};
            pocket* m = pocket_alloc_shaped(ET_INT32, 2, shape);
            for (size_t i = 0; i < c.axes.size(); i++)
                static_cast<int32_t*>(pocket_data(m))[i] = int32_t(c.axes[i]);
            // The matrix replaces the vector and has the same elements, 1 2, which would be a
            // valid list for rank 3; only its shape can cause the error.
            word w = as_word(a);
            release_slot(&w);
            a = m;
        }
        axis_register = as_word(a);
        uint32_t out[AXIS_LIST_MAX];
        unsigned n = 0;
        failure f = fails([&] { n = axis_to_index_list(out, c.rank); });
        EXPECT_EQ(f.en, c.en);
        if (c.en) {
            EXPECT_EQ(f.line, c.line);
            EXPECT_EQ(f.message, 43);
            // Only a successful call is required to empty the register, so after a failure
            // whatever remains is released before the next row stores over it.
            release_slot(&axis_register);
        } else {
            EXPECT_EQ(std::vector<uint32_t>(out, out + n), c.out);
            EXPECT_EQ(axis_register, 0u);   // consumed
        }
    }
    const uint32_t distinct[] = {2, 0, 5}, repeated[] = {1, 3, 1};
    // Each axis sets the bit of its own number, whatever the order: 2, 0 and 5 give 4 + 1 + 32 =
    // 37, or 0x25. A bit that is already set reveals a repeat, as with the second 1 in the other
    // list.
    EXPECT_EQ(axis_mask(3, distinct), 0x25u);
    failure f = fails([&] { axis_mask(3, repeated); });
    EXPECT_EQ(f.en, uint32_t(ERR_INDEX));
    EXPECT_EQ(f.line, 1370u);
    EXPECT_EQ(f.message, 39);
    EXPECT_EQ(heap_check_guarded(), 0);
}

// L f[k] H for an explicit list (the rank operator's entry), against the
// element-by-element definition, for trailing axes and for axes that need the
// transpose.
TEST(ScalarAxis, ExplicitListsPairEachLowElementWithItsCells) {
    // Axes here count from 0, unlike those in the axis register. The shape of the low argument
    // follows the order of the list, not of the array: axes 2 0 of a 2 3 4 array need a 4 by 2
    // argument.
    struct { std::vector<uint32_t> axes; std::vector<uint64_t> low; } cases[] = {
        {{1, 2}, {3, 4}},   // trailing: no transpose
        {{0, 2}, {2, 4}},
        {{2, 0}, {4, 2}},   // out of order
        {{0}, {2}},
        {{1}, {3}},
    };
    for (auto& c : cases) {
        run_both_ways([] { fresh_workspace(); }, clear_registers, [&] {
            Rarg.pocket = as_word(shaped_int({2, 3, 4}, 0));
            Larg.pocket = as_word(shaped_int(c.low, 100));
            PFUNCTION = TK_PLUS;
            op([&] { scalar_axis_apply(unsigned(c.axes.size()), c.axes.data()); });
            // Both arguments are consumed on success, and only Rslt holds a pocket afterwards.
            EXPECT_EQ(Larg.pocket, 0u);
            EXPECT_EQ(Rarg.pocket, 0u);
            ASSERT_TRUE(is_pocket_word(Rslt.pocket));
            pocket* z = R();
            ASSERT_EQ(shape(z), (std::vector<uint64_t>{2, 3, 4}));
            std::vector<double> got = values(z), want;
            for (uint64_t i = 0; i < 2; i++)
                for (uint64_t j = 0; j < 3; j++)
                    for (uint64_t k = 0; k < 4; k++) {
                        uint64_t idx[3] = {i, j, k};
                        uint64_t lo = 0;
                        // Builds the position in the low argument, with the last listed axis
                        // varying fastest. For axes 2 0 with shape 4 2 at i=1, j=2, k=3, lo goes
                        // 3, then 3*2 + 1 = 7, and the wanted sum is 23 + 100 + 7 = 130.
                        for (size_t a = 0; a < c.axes.size(); a++) lo = lo * c.low[a] + idx[c.axes[a]];
                        want.push_back(double(i * 12 + j * 4 + k) + 100 + double(lo));
                    }
            EXPECT_EQ(got, want);
        });
    }
    // the errors, with the argument order that decides which side is lower
    struct { std::vector<uint32_t> axes; std::vector<uint64_t> low; uint32_t en, line; } bad[] = {
        {{0}, {2, 3}, ERR_RANK, 1957},   // one axis for a matrix
        {{0, 1}, {3, 3}, ERR_LENGTH, 1981},
        {{2, 2}, {4, 4}, ERR_INDEX, 1370},
    };
    // Each row breaks one rule. In the second, the first length is 3 where axis 0 has 2. In the
    // third, both lengths match axis 2, so only the repeated axis is wrong, and the error is the
    // one axis_mask raises in the test above.
    for (auto& b : bad) {
        fresh_workspace();
        Rarg.pocket = as_word(shaped_int({2, 3, 4}, 0));
        Larg.pocket = as_word(shaped_int(b.low, 0));
        PFUNCTION = TK_PLUS;
        // Temps nodes are linked through local variables. A failure leaves the callee without
        // popping its nodes, so the head is saved here and put back before anything walks the list
        // again.
        temps_node* mark = g_temps_head;
        failure f = fails([&] { scalar_axis_apply(unsigned(b.axes.size()), b.axes.data()); });
        g_temps_head = mark;   // nodes of the abandoned frame are gone
        EXPECT_EQ(f.en, b.en) << b.line;
        EXPECT_EQ(f.line, b.line);
        clear_registers();
    }
}

// X∘⍳ and its kin: the bound table meets the argument in the search
// primitive, on the side that primitive reads it from; a left argument is
// refused. A probe stands in for the primitive and notes what it was given.
// Pockets move under relocation: the probe notes the lengths (table 3, argument 2).
uint64_t probe_left, probe_right;
// It leaves Larg and Rarg in place, so the zeros the test expects afterwards show that
// operator_resume releases the arguments once the handler returns.
void probe_handler() {
    probe_left = count(as_pocket(Larg.pocket));
    probe_right = count(as_pocket(Rarg.pocket));
    release_register(Rslt);
    Rslt.pocket = as_word(vec(ET_INT32, {1}));
}

TEST(BoundSearch, BoundTableOnItsSideAndNoLeftArgument) {
    struct { unsigned code, fn; bool table_left; } cases[] = {
        {287, TK_IOTA, true}, {288, TK_EPSILON, false}, {289, TK_DOWN_SHOE, true},
        {290, TK_UP_SHOE, false}, {291, TK_TILDE, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The handler table is shared by the whole program, so the real entry is kept and put back
        // after both runs.
        token_handler saved = dyadic_handler_table[c.fn];
        dyadic_handler_table[c.fn] = probe_handler;
        run_both_ways([] { fresh_workspace(); }, clear_registers, [&] {
            PFUNCTION = as_word(token_pocket_new(c.code));
            tp_word(PFUNCTION, TP_LEFT) = as_word(vec(ET_INT32, {10, 20, 30}));
            // the table's count is watched through a second holder
            Larg.pocket = as_word(add_ref(as_pocket(tp_word(PFUNCTION, TP_LEFT))));
            Rarg.pocket = as_word(vec(ET_INT32, {20, 40}));
            temps_node table, arg;
            // The node takes over Larg's reference to the table, and the list keeps its address
            // current if the pocket moves. That is why Larg is then simply set to 0 and not
            // released; it must be empty before the resume, which refuses a left argument.
            temps_push(&table, as_pocket(Larg.pocket));
            temps_push(&arg, add_ref(as_pocket(Rarg.pocket)));
            Larg.pocket = 0;
            op([&] { operator_resume(0, c.code); });
            // The table has three elements and the argument two, so the lengths alone tell the
            // sides apart: 3 and 2 for code 287, 2 and 3 for code 288.
            EXPECT_EQ(probe_left, c.table_left ? 3u : 2u);
            EXPECT_EQ(probe_right, c.table_left ? 2u : 3u);
            EXPECT_EQ(PFUNCTION, 0u);
            EXPECT_EQ(Larg.pocket, 0u);
            EXPECT_EQ(Rarg.pocket, 0u);
            // Only the temps nodes still hold the two pockets: the record's hold on the table and
            // Rarg's hold on the argument are both gone.
            EXPECT_EQ(as_pocket(table.pocket)->ref_count, 1u);
            EXPECT_EQ(as_pocket(arg.pocket)->ref_count, 1u);
            // Nodes come off in the reverse of the order they were pushed. Popping only unlinks a
            // node, so its reference is released separately.
            temps_pop(&arg);
            temps_pop(&table);
            release_slot(&arg.pocket);
            release_slot(&table.pocket);
        });
        dyadic_handler_table[c.fn] = saved;
    }
    fresh_workspace();
    PFUNCTION = as_word(token_pocket_new(287));
    tp_word(PFUNCTION, TP_LEFT) = as_word(vec(ET_INT32, {10, 20, 30}));
    Larg.pocket = as_word(vec(ET_INT32, {1}));
    Rarg.pocket = as_word(vec(ET_INT32, {20}));
    // Everything but the left argument is as in the accepted case for this code, so the syntax
    // error can only come from Larg being occupied.
    failure f = fails([] { operator_resume(0, 287); });
    EXPECT_EQ(f.en, uint32_t(ERR_SYNTAX));
    EXPECT_EQ(f.line, 6675u);
    clear_registers();
}

// The float row holds -4e15, whole but far outside 32 bits, so a conversion by way of int32 would
// show. The int64 row needs no widening and yet has to come out marked like the others.
TEST(ResultToInt64, NumbersWidenOthersStayAndTheResultIsMarked) {
    struct row {
        unsigned type;
        std::vector<double> in;
        bool widened;
    } rows[] = {
        {ET_BOOLEAN, {1, 0, 1}, true},
        {ET_INT8, {-128, 127}, true},
        {ET_INT32, {2147483647, -5}, true},
        {ET_FLOAT64, {3, -4e15}, true},
        {ET_INT64, {7, 8}, true},
        {ET_WCHAR8, {65, 66}, false},
    };
    for (const row& c : rows) {
        fresh_workspace();
        pocket* v = pocket_alloc_shaped(c.type, 1, std::vector<uint64_t>{c.in.size()}.data());
        if (c.type == ET_BOOLEAN) {
            uint8_t* b = static_cast<uint8_t*>(pocket_data(v));
            b[0] = 0;
            // Booleans are packed eight to a byte from the high bit down, so 1 0 1 becomes 0x80 |
            // 0x20 = 0xA0. The bits are combined by or, which is why the byte is cleared first.
            for (size_t i = 0; i < c.in.size(); i++) if (c.in[i] != 0) b[0] |= uint8_t(0x80 >> i);
        } else {
            for (size_t i = 0; i < c.in.size(); i++) switch (c.type) {
                case ET_INT8: static_cast<int8_t*>(pocket_data(v))[i] = int8_t(c.in[i]); break;
                case ET_INT32: static_cast<int32_t*>(pocket_data(v))[i] = int32_t(c.in[i]); break;
                case ET_FLOAT64: static_cast<double*>(pocket_data(v))[i] = c.in[i]; break;
                case ET_INT64: static_cast<int64_t*>(pocket_data(v))[i] = int64_t(c.in[i]); break;
                default: static_cast<uint8_t*>(pocket_data(v))[i] = uint8_t(c.in[i]); break;
            }
        }
        Rslt.pocket = as_word(v);
        result_to_int64();
        // Read from Rslt again, since widening puts a new pocket there and v may no longer exist.
        pocket* r = as_pocket(Rslt.pocket);
        EXPECT_EQ(r->w[0], c.in.size());
        if (c.widened) {
            ASSERT_EQ(pocket_type(r), unsigned(ET_INT64)) << c.type;
            EXPECT_TRUE(r->flags & FLAG_SQUEEZED);
            for (size_t i = 0; i < c.in.size(); i++)
                EXPECT_EQ(static_cast<int64_t*>(pocket_data(r))[i], int64_t(c.in[i])) << c.type;
        } else {
            EXPECT_EQ(pocket_type(r), unsigned(ET_WCHAR8));
            EXPECT_FALSE(r->flags & FLAG_SQUEEZED);
        }
        clear_registers();
    }
    // a number that is not whole cannot be a place: the conversion refuses it
    fresh_workspace();
    // One fractional element is enough to refuse the whole vector, although the 1 before it would
    // convert.
    Rslt.pocket = as_word(vec(ET_FLOAT64, {1, 2.5}));
    failure f = fails([] { result_to_int64(); });
    EXPECT_EQ(f.en, uint32_t(ERR_DOMAIN));
    clear_registers();
}

}  // namespace

}  // namespace op_internals_test
