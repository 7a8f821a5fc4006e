// State-indicator frames: pushes and pops, the level searches, and the
// cut-back and unwind that the error path uses.
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstring>
#include "error.h"
#include "exec.h"
#include "heap.h"
#include "pocket.h"
#include "root.h"
#include "si.h"
#include "test_support.h"

namespace si_test {

namespace {

using test_support::fresh_workspace;

// Follows the links down from the top to the frame whose link is null. It reads the link before
// any null check, so the state indicator must hold at least one frame, which holds after
// fresh_workspace().
pocket* base_frame() {
    pocket* f = si_top();
    while (frame_link(f)) f = frame_link(f);
    return f;
}

// The session base is counted too, so a clear workspace gives 1. Tests that end by expecting 1
// check in this way that their pushes and pops balanced.
int depth() {
    int n = 0;
    for (pocket* f = si_top(); f; f = frame_link(f)) n++;
    return n;
}

// A running (kind 9) or suspended (kind 8) defined-function level.
pocket* push_function_level(unsigned kind, pocket* function = nullptr) {
    // The frame takes its own reference to the function through add_ref, so the caller's pointer
    // keeps its own count. With no function given, CF_FUNCTION stays as push_context_frame left
    // it.
    push_context_frame(kind);
    if (function) pword(si_top(), CF_FUNCTION) = as_word(add_ref(function));
    return si_top();
}

using test_support::signalled;

TEST(SiFrames, ClearWorkspaceHasOnlyTheSessionBase) {
    fresh_workspace();
    ASSERT_EQ(depth(), 1);
    EXPECT_EQ(frame_tag(si_top()), TAG_SESSION_BASE);
    EXPECT_EQ(frame_kind_of(si_top()), 0);
    // The two searches differ when no function is running: find_function_frame answers null, while
    // si_find_function_frame falls back to the session base, so its result can be passed on as a
    // cut-back target.
    EXPECT_EQ(find_function_frame(si_top()), nullptr);
    EXPECT_EQ(si_find_function_frame(), si_top());
}

TEST(SiFrames, RegistersFrameRestoresPocketsCursorsAndAux) {
    fresh_workspace();
    pocket* a = pocket_alloc(ET_INT32, 1, 4);
    pocket* b = pocket_alloc(ET_INT32, 1, 4);
    Larg.pocket = as_word(a);
    Larg.cursor = as_word(a) + 40;
    Larg.accessor = 0x1234;
    Rarg.pocket = as_word(b);
    // A register can hold a pocket without a cursor. The pop has to give back 0 here, not an
    // address worked out from the pocket.
    Rarg.cursor = 0;
    Rslt.pocket = 0;
    push_registers_frame(1, 3);
    EXPECT_EQ(frame_tag(si_top()), 0x5235u);
    EXPECT_EQ(frame_count(si_top()), 3u) << "only the pockets are counted words";
    EXPECT_EQ(Larg.pocket, 0u);
    EXPECT_EQ(Larg.accessor, 0u);

    // Something else is put in the registers meanwhile: the pop releases it.
    pocket* c = pocket_alloc(ET_INT32, 1, 4);
    Rslt.pocket = as_word(c);
    pop_registers_frame(1, 3);
    EXPECT_EQ(Larg.pocket, as_word(a));
    EXPECT_EQ(Larg.cursor, as_word(a) + 40);
    EXPECT_EQ(Larg.accessor, 0x1234u);
    EXPECT_EQ(Rarg.pocket, as_word(b));
    EXPECT_EQ(Rarg.cursor, 0u) << "no cursor stays no cursor";
    EXPECT_EQ(Rslt.pocket, 0u);
    // A positive size_words is how these tests recognise a block that has been freed. The pointer
    // c is used just to look at that word, since its last reference is gone.
    EXPECT_GT(c->size_words, 0) << "the result register's value was released";
    EXPECT_EQ(depth(), 1);
    // 0x1234 is a made-up accessor that the pop has put back into a global register, so it is
    // cleared before the test ends.
    Larg.accessor = 0;
}

TEST(SiFrames, PoppingRegistersFromAnotherFrameIsSystemError162) {
    fresh_workspace();
    // With a marker on top, the registers pop meets a frame that isn't its own. The mismatch is
    // reported as a system error that asks for an exit with code 3, not as an ordinary error
    // number.
    push_marker_frame();
    testing::internal::CaptureStderr();
    uint32_t e = signalled([] { pop_registers_frame(1, 3); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(e, uint32_t(error_code_exit));
    EXPECT_EQ(pending_exit_code, 3u);
    EXPECT_NE(err.find("Syserror: 162"), std::string::npos);
    signalled([] { raise_external_exception(); });  // clears the report's nesting count
}

TEST(SiFrames, EvaluationFrameMovesArgumentsAndKeepsStickyBytes) {
    fresh_workspace();
    pocket* a = pocket_alloc(ET_INT32, 1, 4);
    Larg.pocket = as_word(a);
    Larg.accessor = 99;
    PFUNCTION = 57;  // a token code
    line_state[LS_RESULT_MODE] = 2;
    line_state[LS_EVAL_CLEARED] = 1;
    line_state[5] = 77;
    push_eval_frame(0);
    EXPECT_EQ(Larg.pocket, 0u);
    EXPECT_EQ(Larg.accessor, 0u);
    EXPECT_EQ(PFUNCTION, 0u);
    EXPECT_EQ(line_state[LS_EVAL_CLEARED], 0);
    // The register was zeroed by the push, so the frame now owns the single reference. A count of
    // 2 here would mean that the pocket leaks once the frame gives it back.
    EXPECT_EQ(a->ref_count, 1u) << "moved, not counted";

    // These writes stand for what the nested evaluation does to the line state, and they separate
    // the two groups of bytes. Byte 5 goes 77, 0 and back to 77 with the pop, while LS_RESULT_MODE
    // goes 2, 0 and stays 0. The watch and sticky bytes set here survive the pop as well.
    line_state[LS_RESULT_MODE] = 0;
    line_state[5] = 0;
    line_state[LS_STICKY_WATCH] = 1;
    line_state[LS_STICKY] = 1;
    si_discard_frame();
    EXPECT_EQ(Larg.pocket, as_word(a));
    EXPECT_EQ(PFUNCTION, 57u);
    EXPECT_EQ(line_state[5], 77) << "the block comes back whole";
    EXPECT_EQ(line_state[LS_RESULT_MODE], 0) << "byte 0 is the current one";
    EXPECT_EQ(line_state[LS_EVAL_CLEARED], 1);
    EXPECT_EQ(line_state[LS_STICKY_WATCH], 1);
    EXPECT_EQ(line_state[LS_STICKY], 1);
    EXPECT_EQ(depth(), 1);
}

TEST(SiFrames, ContextFrameSavesTheLineAndCountsTheNamespace) {
    fresh_workspace();
    pocket* code = pocket_alloc(ET_INT32, 1, 8);
    pocket* names = pocket_alloc(ET_INT8, 1, 1);
    code_register.pocket = as_word(code);
    code_register.cursor = word(pocket_data(code)) + 12;
    name_table_register = as_word(names);
    pocket* space = as_pocket(root_slot(RS_CURRENT_SPACE));
    // The current-space slot may be empty, so the count is compared only when there is a pocket.
    // The push adds one reference and the pop must take exactly that one away.
    uint64_t space_count = space ? space->ref_count : 0;
    line_state[LS_CONTEXT_CLEARED] = 1;
    // Set before the push, yet expected to be 0 after the pop: this byte does not come back from
    // the frame, unlike LS_CONTEXT_CLEARED, which was also 1 and returns as 1.
    line_state[LS_CLEARED_ON_POP] = 1;

    push_context_frame(CK_PENDENT);
    pocket* f = si_top();
    EXPECT_EQ(frame_tag(f), 0x3095u);
    EXPECT_TRUE(f->flags & CONTEXT_FULL_FORM);
    EXPECT_EQ(code_register.pocket, 0u);
    EXPECT_EQ(name_table_register, 0u);
    EXPECT_EQ(line_state[LS_CONTEXT_CLEARED], 0);
    if (space) EXPECT_EQ(space->ref_count, space_count + 1);

    // The called level's own line is released by the pop.
    pocket* inner = pocket_alloc(ET_INT32, 1, 2);
    code_register.pocket = as_word(inner);
    line_state[LS_STICKY] = 1;
    // This call pops the context frame, taking the depth from 2 to 1. The inner line still in
    // code_register is released and not just overwritten, or its last reference would be lost.
    si_profile_unwind();
    EXPECT_GT(inner->size_words, 0);
    EXPECT_EQ(code_register.pocket, as_word(code));
    EXPECT_EQ(code_register.cursor, word(pocket_data(code)) + 12);
    EXPECT_EQ(name_table_register, as_word(names));
    EXPECT_EQ(line_state[LS_CONTEXT_CLEARED], 1) << "restored from the frame";
    EXPECT_EQ(line_state[LS_CLEARED_ON_POP], 0);
    EXPECT_EQ(line_state[LS_STICKY], 1);
    if (space) EXPECT_EQ(space->ref_count, space_count);
    EXPECT_EQ(depth(), 1);
}

TEST(SiFrames, ReferenceValueAndHoldFrames) {
    fresh_workspace();
    word empty = 0;
    push_ref_frame(&empty);
    EXPECT_EQ(frame_payload(si_top())[0], 0u);
    pop_frame();

    pocket* a = pocket_alloc(ET_INT32, 1, 4);
    word slot = as_word(a);
    push_ref_frame(&slot);
    EXPECT_EQ(a->ref_count, 2u);
    pop_frame();
    EXPECT_EQ(a->ref_count, 1u);

    push_value_frame(0x123456789ABCull);
    EXPECT_EQ(pop_value_frame(), 0x123456789ABCull);

    temps_node node;
    temps_push(&node, a);
    // The hold frame takes the pocket out of the node and zeroes the node's slot, so the reference
    // has one owner at a time and temps_pop below has nothing left to release.
    pocket* held = push_hold_frame(&node.pocket);
    EXPECT_EQ(held, a);
    EXPECT_EQ(node.pocket, 0u);
    EXPECT_EQ(a->ref_count, 1u) << "taken over, not counted";
    word out = 0;
    // The returned address serves for comparison only: the pop has dropped the last reference, so
    // the pocket is already free.
    EXPECT_EQ(pop_hold_frame_release(&out), a);
    EXPECT_GT(a->size_words, 0) << "the held reference was the last";
    temps_pop(&node);
    EXPECT_EQ(depth(), 1);
}

// A plain value that looks like an address must never be taken for a pocket
// when a cut-back releases its frame.
TEST(SiFrames, CutBackPassesAValueFrameSafely) {
    fresh_workspace();
    pocket* target = si_top();
    push_value_frame(0xDEADBEEF000ull);
    push_marker_frame();
    si_cut_back(target);
    EXPECT_EQ(si_top(), target);
}

TEST(SiFrames, SlotsFramesAndSwap) {
    fresh_workspace();
    pocket* f = push_slots_frame(0x177, 2, 1);  // the kind is the low 8 bits
    EXPECT_EQ(frame_kind(f), 0x77u);
    // The count follows the third argument, 1, and not the second, 2. The slot starts at zero, so
    // a release before anything is stored finds no pocket.
    EXPECT_EQ(frame_count(f), 1u);
    EXPECT_EQ(frame_payload(f)[0], 0u);
    pocket* g = new_slots_frame(0x55, 1, 0);
    EXPECT_EQ(pword(g, 3), 0u) << "built, not linked";
    EXPECT_EQ(si_top(), f);
    // A frame that was built but not linked can't be removed with pop_frame, which would take f
    // instead. Its reference is dropped directly, through a local word that holds its address.
    word gw = as_word(g);
    _relpref(&gw);

    push_marker_frame();
    pocket* m = si_top();
    // The chain goes from m, f, base to f, m, base. Three links change, so the top and both
    // frames' links are checked.
    swap_top_frames();
    EXPECT_EQ(si_top(), f);
    EXPECT_EQ(frame_link(f), m);
    EXPECT_EQ(frame_link(m), base_frame());
    pop_frame();
    pop_frame();
    EXPECT_EQ(depth(), 1);
}

TEST(SiFrames, PopMarkerCutsBackEverythingAboveIt) {
    fresh_workspace();
    pocket* a = pocket_alloc(ET_INT32, 1, 4);
    push_marker_frame();
    Larg.pocket = as_word(a);
    push_eval_frame(0);
    push_marker_frame();  // the nearest marker is the one popped
    // Four frames stand here: base, marker, evaluation, marker. This pop removes the top marker
    // and leaves 3. The next one finds the lower marker, cuts back the evaluation frame above it
    // and leaves 1.
    pop_marker_frame();
    EXPECT_EQ(depth(), 3);
    pop_marker_frame();
    EXPECT_EQ(depth(), 1);
    EXPECT_GT(a->size_words, 0) << "the evaluation frame's argument was released";
    pop_marker_frame();  // no marker: nothing happens
    EXPECT_EQ(depth(), 1);
}

TEST(SiLevels, KindsAndFunctionSearches) {
    fresh_workspace();
    pocket* fn = pocket_alloc(ET_INT8, 1, 1);
    pocket* other = pocket_alloc(ET_INT8, 1, 1);
    struct {
        unsigned kind;
        int level;
    } cases[] = {{CK_SESSION, 0}, {CK_IMMEDIATE, 1}, {CK_EXECUTE, 2}, {CK_SUSPENDED, 0}, {CK_PENDENT, 3}};
    for (auto c : cases) {
        push_context_frame(c.kind);
        push_marker_frame();  // other frames are passed over
        EXPECT_EQ(frame_kind_of(si_top()), c.level) << "kind " << c.kind;
        pop_frame();
        si_profile_unwind();
    }

    push_function_level(CK_SUSPENDED, fn);
    EXPECT_EQ(function_on_si(si_top(), fn), 1);
    push_context_frame(CK_EXECUTE);
    pocket* running = push_function_level(CK_PENDENT, fn);
    push_marker_frame();
    // Both the suspended and the running level of fn count, and the execute level and the marker
    // between and above them are passed over.
    EXPECT_EQ(function_on_si(si_top(), fn), 2);
    EXPECT_EQ(function_on_si(si_top(), other), 0);
    EXPECT_EQ(find_function_frame(si_top()), running);
    push_context_frame(CK_IMMEDIATE);
    // An immediate-execution level ends the search, so the two function levels below it are not
    // found.
    EXPECT_EQ(find_function_frame(si_top()), nullptr);
}

TEST(SiCutBack, ToTheTopPopsNothing) {
    fresh_workspace();
    push_function_level(CK_PENDENT);
    pocket* top = si_top();
    EXPECT_EQ(si_cut_back(top), top);
    EXPECT_EQ(depth(), 2);
}

TEST(SiCutBack, WithNoTargetStopsAtTheEarlierSuspension) {
    fresh_workspace();
    pocket* suspended = push_function_level(CK_SUSPENDED);
    push_function_level(CK_PENDENT);
    push_function_level(CK_PENDENT);
    push_marker_frame();
    // A null target means the nearest suspended level: the marker and both pendent levels go, and
    // the suspended frame itself stays as the new top.
    EXPECT_EQ(si_cut_back(nullptr), suspended);
    EXPECT_EQ(si_top(), suspended);
}

TEST(SiCutBack, ToTheNearestBoundary) {
    fresh_workspace();
    pocket* level = push_function_level(CK_PENDENT);
    push_marker_frame();
    push_eval_frame(0);
    EXPECT_EQ(si_cut_back_to_function(), level);
    EXPECT_EQ(si_top(), level);
}

TEST(SiCutBack, LockedFunctionIsMovedOutToItsCaller) {
    fresh_workspace();
    pocket* locked = pocket_alloc(ET_INT8, 1, 1);
    locked->flags |= FN_LOCK_NO_SUSPEND;
    pocket* caller = push_function_level(CK_PENDENT);
    push_frame_by_class(5, FC_LOCALS, 0);  // the locked function's localisations
    pword(si_top(), 4) = 0;
    push_function_level(CK_PENDENT, locked);
    push_marker_frame();
    // The search passes over the locked function's frame and answers its caller. Cutting back to
    // that frame also removes the localisations in between, and the unwind then turns the caller
    // from pendent to suspended in place.
    EXPECT_EQ(si_find_function_frame(), caller);
    si_cut_back(si_find_function_frame());
    si_unwind_to_boundary(0);
    EXPECT_EQ(si_top(), caller);
    EXPECT_EQ(frame_kind(caller), unsigned(CK_SUSPENDED));

    // With the lock's exception bit the function may be suspended itself.
    fresh_workspace();
    locked = pocket_alloc(ET_INT8, 1, 1);
    locked->flags |= FN_LOCK_NO_SUSPEND | FN_LOCK_EXCEPTION;
    push_function_level(CK_PENDENT);
    push_function_level(CK_PENDENT, locked);
    EXPECT_EQ(si_find_function_frame(), si_top());
}

TEST(SiCutBack, UnwindSuspendsTheRunningFunctionAndDropsTheLine) {
    fresh_workspace();
    pocket* level = push_function_level(CK_PENDENT);
    push_marker_frame();
    pocket* line = pocket_alloc(ET_INT32, 1, 3);
    code_register.pocket = as_word(line);
    si_unwind_to_boundary(1);
    EXPECT_EQ(si_top(), level);
    EXPECT_EQ(frame_kind(level), unsigned(CK_SUSPENDED));
    EXPECT_TRUE(level->flags & FRAME_TRAP_EXEC_MARK);
    EXPECT_EQ(code_register.pocket, 0u);
    EXPECT_GT(line->size_words, 0);
    // The same frame would have given 3 while pendent. Suspended, it reads as level 0, like the
    // session.
    EXPECT_EQ(frame_kind_of(si_top()), 0);

    // A thread boundary on top stops the unwind at once; the line stays.
    push_slots_frame(MK_THREAD_BOUNDARY, 0, 0);
    line = pocket_alloc(ET_INT32, 1, 3);
    code_register.pocket = as_word(line);
    si_unwind_to_boundary(0);
    EXPECT_EQ(frame_kind(si_top()), unsigned(MK_THREAD_BOUNDARY));
    EXPECT_EQ(code_register.pocket, as_word(line));
}

// Every link and unlink is counted: whatever way a frame leaves the SI, the
// count comes back to where it was, and a built frame counts once linked.
TEST(SiFrames, FrameCountFollowsEveryPushAndPop) {
    fresh_workspace();
    int64_t before = si_frame_count;
    word empty = 0;
    push_context_frame(CK_PENDENT);
    push_frame_by_class(5, FC_LOCALS, 0);
    EXPECT_EQ(frame_count(si_top()), 0u) << "no entries until the caller writes them";
    push_eval_frame(0);
    push_registers_frame(1, 3);
    push_ref_frame(&empty);
    push_value_frame(7);
    push_marker_frame();
    push_slots_frame(0x77, 1, 0);
    pocket* g = new_slots_frame(0x78, 1, 0);
    // Eight frames were pushed: context, locals, evaluation, registers, reference, value, marker
    // and slots. Linking g makes nine, and the session base brings the depth to 10.
    EXPECT_EQ(si_frame_count, before + 8) << "a built frame is not counted";
    si_link_frame(g);
    EXPECT_EQ(si_top(), g);
    EXPECT_EQ(si_frame_count, before + 9);
    EXPECT_EQ(depth(), 10);

    // The pops run in the reverse order of the pushes, because each typed pop needs its own kind
    // of frame on top. Seven frames leave here, g first, so the context and locals frames remain
    // for the cut-back.
    pop_frame();
    pop_frame();
    pop_marker_frame();
    EXPECT_EQ(pop_value_frame(), 7u);
    pop_frame();
    pop_registers_frame(1, 3);
    si_discard_frame();
    EXPECT_EQ(si_frame_count, before + 2);
    si_cut_back(base_frame());
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(si_frame_count, before);

    push_function_level(CK_PENDENT);
    push_marker_frame();
    si_unwind_to_boundary(0);
    si_cut_back(base_frame());
    EXPECT_EQ(si_frame_count, before);
}

// Hooks of other subsystems may allocate, and under the relocation switch
// every allocation moves every pocket: no frame may be used from a pointer
// taken before such a call.
TEST(SiCutBack, HooksThatMoveTheHeapLeaveNoStaleFrame) {
    fresh_workspace();
    int64_t before = si_frame_count;
    net_dispose_refs_hook = [](word*) { relocation_test(); };
    profile_pop_hook = [](pocket*) { relocation_test(); };
    // The table is indexed by frame kind. This entry moves the heap before it pops, so pop_frame
    // has to find the top frame at its new address.
    class5_pop_table[0x77] = [] {
        relocation_test();
        pop_frame();
    };
    dfn_unwind_suspend_test = [](pocket*) {
        relocation_test();
        return 1;
    };
    // the stand-in dfn frames here have no real dfn layout: pop them plainly
    auto real_dfn_pop = class5_pop_table[MK_DFN];
    class5_pop_table[MK_DFN] = [] { pop_frame(); };
    push_function_level(CK_PENDENT);
    // The right side of an assignment is evaluated first since C++17, so si_top() is read after
    // the allocation, which may have moved the frame.
    pword(si_top(), CF_NET_REFS) = as_word(pocket_alloc(ET_INT32, 1, 5));
    push_slots_frame(0x77, 0, 0);
    push_slots_frame(MK_DFN, 1, 0);
    si_unwind_to_boundary(0);
    EXPECT_EQ(frame_tag(si_top()), TAG_DFN);
    EXPECT_TRUE(si_top()->flags & DFN_SUSPENDED) << "the suspension reached the moved frame";
    EXPECT_EQ(heap_check_guarded(), 0);

    si_cut_back(base_frame());
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(si_frame_count, before);
    EXPECT_EQ(heap_check_guarded(), 0) << "each frame freed where it stood";
    // The hooks and the pop table are global and would act on later tests. The checks above are
    // EXPECT ones, which let the test go on after a failure, so this clean-up is still reached.
    net_dispose_refs_hook = nullptr;
    profile_pop_hook = nullptr;
    class5_pop_table[0x77] = nullptr;
    class5_pop_table[MK_DFN] = real_dfn_pop;
    dfn_unwind_suspend_test = nullptr;
}

}  // namespace

}  // namespace si_test
