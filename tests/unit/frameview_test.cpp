// Frames as the tracer and → see them: the uniform accessors over function
// and dfn frames, the lines of a multi-line dfn (segments, stops, the skip
// rule, the opening brace) and the tracer's stop. Dfns and functions are
// fixed from text; their frames are linked on the state indicator by hand.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "dfn.h"
#include "dfntrace.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "frameview.h"
#include "heap.h"
#include "names.h"
#include "tokens.h"
#include "test_support.h"
#include "completion.h"
#include "si.h"
#include "../../session/session_log.h"
#include "../../session/tracer.h"

namespace frameview_test {

namespace {

using test_support::fix;
using test_support::chars;
using test_support::lines;

using test_support::signalled;

// Lines: 0 the header, 1 a statement, 2 only a comment, 3 empty, 4 the
// result, 5 the closing brace.
std::initializer_list<std::u32string> k_lines() {
    static const std::initializer_list<std::u32string> l = {U"K←{", U"a←⍵", U"⍝ note", U"", U"a+1", U"}"};
    return l;
}

struct FrameView : ::testing::Test {
    pocket* k = nullptr;  // the dfn record, also its frame once linked
    pocket* f = nullptr;  // a defined function
    void SetUp() override {
        release_slot(&name_table_register);
        test_support::fresh_workspace();
        token_register = 0;
        k = fix(k_lines(), U"K");
        f = fix({U"R←F X", U"R←X", U"R←R+1"}, U"F");
        ASSERT_TRUE(k && is_dfn_record(k));
        ASSERT_TRUE(f && is_function_record(f));
    }
    pocket* code() { return as_pocket(pword(k, DW_CODE)); }
    // The function's frame, pendent on line `line`.
    pocket* push_function(int64_t line) {
        push_context_frame(CK_PENDENT);
        pocket* g = si_top();
        pword(g, CF_FUNCTION) = as_word(add_ref(f));
        pword(g, CF_LINE) = uint64_t(line);
        return g;
    }
    // The dfn record linked as the top frame, running the segment of `line`.
    pocket* push_dfn(int64_t line) {
        si_link_frame(add_ref(k));
        if (line) pword(k, DW_SEGMENT) = dfn_line_segment(k, line);
        return k;
    }
};

TEST_F(FrameView, EachLineOfTheDfnStartsOneOfItsSegments) {
    pocket* d = push_dfn(0);
    unsigned n = body_line_count(code());
    ASSERT_EQ(n, 6u);
    d->flags |= DFN_SUSPENDED;
    for (int64_t line = 1; line < n; line++) {
        SCOPED_TRACE(line);
        uint64_t seg = dfn_line_segment(d, line);
        ASSERT_NE(seg, 0u);
        EXPECT_EQ(body_bytes(code())[seg + 1], TK_KEYWORD);
        pword(d, DW_SEGMENT) = seg;
        EXPECT_EQ(dfn_frame_line(d), line) << "a suspended frame stands at its stored segment";
    }
    for (int64_t line : {int64_t(-1), int64_t(0), int64_t(n), int64_t(n + 5)}) EXPECT_EQ(dfn_line_segment(d, line), 0u);
}

TEST_F(FrameView, TopFrameFollowsTheEvaluatorSuspendedOneItsSegment) {
    pocket* d = push_dfn(1);
    // the evaluator reads line 4 of the dfn's code
    release_register(code_register);
    code_register.pocket = as_word(add_ref(code()));
    code_register.cursor = code_register.pocket + body_line_last(code(), 4) - 2;
    EXPECT_EQ(dfn_frame_line(d), 4);
    EXPECT_EQ(frame_current_line(d), 4);
    d->flags |= DFN_SUSPENDED;
    EXPECT_EQ(dfn_frame_line(d), 1);
    // a pendent frame below a callee stands where the callee was called
    d->flags &= ~DFN_SUSPENDED;
    pocket* g = push_function(1);
    pword(g, CF_CODE) = as_word(add_ref(code()));
    pword(g, CF_CURSOR) = body_line_last(code(), 4) - 2;
    EXPECT_EQ(dfn_frame_line(d), 4);
    EXPECT_EQ(frame_current_line(g), 1);
}

TEST_F(FrameView, AccessorsAnswerAlikeForFunctionAndDfnFrames) {
    pocket* g = push_function(2);
    pocket* d = push_dfn(4);
    pocket* base = frame_link(g);
    EXPECT_EQ(frame_code(g), record_body(f));
    EXPECT_EQ(frame_code(d), code());
    EXPECT_EQ(frame_code(base), nullptr);
    EXPECT_EQ(frame_line_count(g), 3);
    EXPECT_EQ(frame_line_count(d), 6);
    EXPECT_EQ(frame_line_count(base), 0);
    EXPECT_EQ(frame_current_line(d), 4);
    EXPECT_EQ(frame_current_line(g), 2);
    EXPECT_EQ(frame_owner_function(g), f);
    EXPECT_EQ(frame_scope_function(d), d) << "a dfn fixed on its own owns its scope";
    EXPECT_EQ(frame_function_name(g), function_value_node(f));
    EXPECT_EQ(frame_function_name(d), function_value_node(k));
    EXPECT_EQ(frame_function_name(base), nullptr);
    for (pocket* x : {g, d}) {
        EXPECT_TRUE(frame_is_function(x));
        EXPECT_FALSE(frame_is_suspended(x));
        frame_mark_suspended(x);
        EXPECT_TRUE(frame_is_suspended(x));
        frame_set_tracer_key(x, 0x42);
        EXPECT_EQ(frame_tracer_key(x), 0x42u);
        EXPECT_EQ(frame_stop_setting(x), 0u);
        frame_request_refresh(x);
    }
    EXPECT_EQ(frame_kind(g), unsigned(CK_SUSPENDED));
    EXPECT_TRUE(g->flags & CONTEXT_TRACE_REFRESH);
    EXPECT_TRUE(pword(d, DW_FLAGS) & DF_TRACE_REFRESH);
    EXPECT_FALSE(frame_is_function(base));
    frame_mark_suspended(base);
    EXPECT_FALSE(frame_is_suspended(base));
    EXPECT_EQ(frame_tracer_key(base), 0u);
    // the stop setting: a function's lock against suspension, a dfn's two bits
    f->flags |= FR_NO_SUSPEND;
    EXPECT_EQ(frame_stop_setting(g), 1u);
    pword(d, DW_FLAGS) |= 2ull << DF_STOP_SETTING_SHIFT;
    EXPECT_EQ(frame_stop_setting(d), 2u);
}

TEST_F(FrameView, TraceableFramesAndTheirKeys) {
    pocket* g = push_function(1);
    frame_set_tracer_key(g, 5);
    pocket* d = push_dfn(1);
    frame_set_tracer_key(d, 7);
    EXPECT_EQ(traceable_frame(0), d);
    EXPECT_EQ(traceable_frame(1), g);
    EXPECT_EQ(traceable_frame(2), nullptr);
    struct { word key; int64_t at; } rows[] = {{7, 0}, {5, 1}, {9, 1}, {0, 1}};
    for (auto& r : rows) EXPECT_EQ(frame_index_of_key(r.key), r.at) << r.key;
    // a frame waiting for a tail call is passed over by the tracer
    d->flags |= DFN_TAIL_POP;
    EXPECT_EQ(traceable_frame(0), g);
    d->flags &= ~DFN_TAIL_POP;
    // and so is a primitive's compiled text
    pword(d, DW_FLAGS) |= DF_INTERNAL;
    EXPECT_EQ(traceable_frame(0), g);
    pword(d, DW_FLAGS) &= ~DF_INTERNAL;
    // nothing beneath a thread boundary
    pocket* b = push_frame_by_class(5, FC_MISC, MK_THREAD_BOUNDARY);
    pword(b, 4) = 0;
    EXPECT_EQ(traceable_frame(0), nullptr);
}

TEST_F(FrameView, SkipRuleBySetting) {
    pocket* d = push_dfn(2);
    static int64_t moved_to;
    moved_to = -1;
    auto move = [](pocket* fr, int64_t line) {
        moved_to = line;
        dfn_frame_offset(fr, line);
    };
    struct { int setting; int64_t from, to; } rows[] = {
        {0, 2, 2},  // nothing skipped
        {1, 2, 2},  // only empty lines: the comment stops
        {1, 3, 4},
        {2, 2, 3},  // only comment lines: the empty line stops
        {3, 2, 4},  // both
        {3, 3, 4},
        {3, 4, 4},
        {3, 1, 1},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.setting << " from " << r.from);
        moved_to = -1;
        pword(d, DW_SEGMENT) = dfn_line_segment(d, r.from);
        EXPECT_EQ(trace_skip_lines(d, r.from, r.setting, move), r.to);
        EXPECT_EQ(moved_to, r.to == r.from ? -1 : r.to);
        d->flags |= DFN_SUSPENDED;
        EXPECT_EQ(dfn_frame_line(d), r.to);
        d->flags &= ~DFN_SUSPENDED;
    }
    // a stop mark keeps the tracer on the line
    body_line_table(code())[2] |= BL_STOP;
    EXPECT_EQ(trace_skip_lines(d, 2, 3, nullptr), 2);
}

TEST_F(FrameView, TraceLinesOpeningBraceAndFaults) {
    test_support::put(REG_RARG, add_ref(k));
    dfn_trace_lines();
    EXPECT_EQ(pocket_type(test_support::R()), unsigned(ET_INT16));
    EXPECT_EQ(test_support::values(test_support::R()), test_support::V({1, 4, 5}));
    test_support::put(REG_RARG, add_ref(shared_one()));
    dfn_trace_lines();
    EXPECT_EQ(test_support::R(), shared_empty_numeric());
    release_register(Rslt);
    release_register(Rarg);

    uint64_t open = pword(k, DW_OPEN);
    EXPECT_EQ(dfn_find_guard(k), open);
    EXPECT_EQ(dfn_find_guard_in_line(k, 0), open);
    EXPECT_EQ(signalled([&] { dfn_find_guard_in_line(k, 2); }), uint32_t(ERR_NONCE));
    // a broken link while a line's segments are walked
    uint8_t* b = body_bytes(code());
    uint64_t first = pword(k, DW_BODY_START);
    uint8_t hi = b[first - 2], lo = b[first - 1];
    b[first - 2] = 0;
    b[first - 1] = 3;
    EXPECT_EQ(signalled([&] { dfn_line_segment(k, 3); }), uint32_t(ERR_SYNTAX));
    b[first - 2] = hi;
    b[first - 1] = lo;
    // no brace at the record's depth anywhere
    pword(k, DW_DEPTH) += 7;
    EXPECT_EQ(signalled([&] { dfn_find_guard(k); }), uint32_t(ERR_NONCE));
    pword(k, DW_DEPTH) -= 7;
}

// The window calls of a stop, in order.
char calls[64];
void note(char c) { calls[strlen(calls)] = c; }
int64_t shown_line;

TEST_F(FrameView, TraceStopSuspendsShowsTheSkippedLineAndResumes) {
    config_value_hook = [](const char16_t* name) -> const char16_t* {
        return std::u16string(name) == u"SkipLines" ? u"3" : nullptr;
    };
    trace_skip_option_changed();
    dfn_trace_window_services saved = dfn_trace_windows;
    dfn_trace_windows.wm_activate_window = [](word key) { note(key == 9 ? 'a' : '?'); };
    dfn_trace_windows.tracer_show_line = [](word, int64_t line) { note('s'), shown_line = line; };
    dfn_trace_windows.window_table_invalidate = [](word key) { note(key == 9 ? 'i' : '?'); };
    memset(calls, 0, sizeof calls);

    pocket* d = push_dfn(2);
    frame_set_tracer_key(d, 9);
    EXPECT_EQ(signalled([] { dfn_trace_stop(0); }), uint32_t(error_code_dfn_unwind));
    EXPECT_STREQ(calls, "asi");
    EXPECT_EQ(shown_line, 4) << "the comment and the empty line are passed over";
    d = si_top();
    EXPECT_TRUE(frame_is_suspended(d));
    EXPECT_EQ(dfn_frame_line(d), 4);

    memset(calls, 0, sizeof calls);
    dfn_trace_stop(1);
    EXPECT_STREQ(calls, "i");
    EXPECT_FALSE(frame_is_suspended(d));
    EXPECT_EQ(code_register.pocket, as_word(code()));
    uint64_t seg = pword(d, DW_SEGMENT);
    EXPECT_EQ(code_register.cursor, code_register.pocket + seg - (body_bytes(code())[seg] == KW_DFN_LINE_OPEN ? 6 : 4));
    EXPECT_EQ(dfn_frame_line(d), 4);

    // the tracer's own entries: a resume asks the session to paint again
    auto saved_text = completion_tracer_text_hook;
    auto saved_update = trace_window_update_hook;
    tracer_install();
    session.redraw = 0;
    dfn_trace_stop(1);
    EXPECT_EQ(session.redraw, 1);
    completion_tracer_text_hook = saved_text;
    trace_window_update_hook = saved_update;

    dfn_trace_windows = saved;
    config_value_hook = nullptr;
    trace_skip_option_changed();
}

TEST_F(FrameView, LineMovesOfBothFramesReachTheProfiler) {
    static int64_t from, to;
    profile_line_move_hook = [](pocket*, int64_t a, int64_t b) { from = a, to = b; };
    pocket* g = push_function(1);
    dfn_frame_offset(g, 2);
    EXPECT_EQ(pword(g, CF_LINE), 2u);
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 2);
    pocket* d = push_dfn(1);
    d->flags |= DFN_SUSPENDED;
    dfn_frame_offset(d, 4);
    EXPECT_EQ(dfn_frame_line(d), 4);
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 4);
    // the segment is closed when the frame has none
    pword(d, DW_SEGMENT) = 0;
    dfn_resume_line();
    EXPECT_EQ(code_register.cursor - code_register.pocket + 4, body_line_last(code(), 5) - 1);
    profile_line_move_hook = nullptr;
}

}  // namespace

}  // namespace frameview_test
