// Error numbers and texts, the dispatcher's paths (APL errors, internal
// codes, exit and leave), ⎕DMX recording, and the small error-side routines.
#include <gtest/gtest.h>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <string>
#include "accessor.h"
#include "config.h"
#include "error.h"
#include "exec.h"
#include "heap.h"
#include "host.h"
#include "pocket.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "util.h"
#include "test_support.h"

namespace error_test {

namespace {

// Each 16-bit unit is narrowed to one char, so this suits the ASCII texts compared here. The
// length is passed in, and no terminator is looked for.
std::string text16(const char16_t* s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; i++) out += char(s[i]);
    return out;
}
// error_message_text hands back a pointer and sets error_message_length beside it, so the length
// must be read after the call and before another text is asked for. Copying into a std::string
// keeps the result valid when a later call formats over the same buffer.
std::string text_of(uint32_t n) {
    const char16_t* t = error_message_text(n);
    return text16(t, error_message_length);
}
// Reads the first axis of the shape, so the pocket must have rank 1 or more and hold 16-bit
// characters. The texts that quad_em puts in its result meet both conditions.
std::string vector_text(pocket* v) {
    return text16(static_cast<char16_t*>(pocket_data(v)), pocket_shape(v)[0]);
}

TEST(ErrorText, TableAndFormattedTexts) {
    struct {
        uint32_t n;
        const char* text;
    } cases[] = {
        {1, "WS FULL"},
        {11, "DOMAIN ERROR"},
        {25, "FILE TIED REMOTELY"},
        {35, "FILE ACCESS ERROR - CONVERTING FILE"},
        {94, "CHARACTER NOT REPRESENTABLE IN MORVANE"},
        {1003, "INTERRUPT"},
        {1008, "DEADLOCK"},
        {1001, ""},
        {1002, ""},
        {32772, ""},
        {32774, "DEBUG CUTSTACK"},
        {32775, "DEBUG RESET"},
        {0, "ERROR 0"},
        {8, "ERROR 8"},
        {200, "ERROR 200"},
        {32769, "ERROR 32769"},
    };
    for (auto c : cases) EXPECT_EQ(text_of(c.n), c.text) << c.n;
    // Number 102 stands for system error 2, that is 102 - 100, and the tail comes from strerror,
    // so the expected text follows the wording of the platform the test runs on.
    EXPECT_EQ(text_of(102), std::string("FILE ERROR 2 ") + strerror(2));
    // The formatted text is cut to the 127 characters the buffer holds.
    EXPECT_LE(text_of(136).size(), 127u);
    // The text of 76 depends on errno at the moment of the call: 11, 12 and 0 each choose a
    // different one. errno is set directly before each call because library calls in between may
    // change it.
    errno = 11;
    EXPECT_EQ(text_of(76), "PROCESSOR TABLE FULL");
    errno = 12;
    EXPECT_EQ(text_of(76), "INSUFFICIENT SWAP SPACE");
    errno = 0;
    EXPECT_EQ(text_of(76), "UNABLE TO FORK PROCESS");
}

TEST(ErrorText, EnFolding) {
    // Two numbers fold to another one and 11 passes through unchanged. The dispatcher tests below
    // rely on the same mapping: signalling 25 leaves 24 in error_number_word, and 35 leaves 19.
    EXPECT_EQ(error_number_for_en(25), 24u);
    EXPECT_EQ(error_number_for_en(35), 19u);
    EXPECT_EQ(error_number_for_en(11), 11u);
}

// ---- harness ----

jmp_buf leave_point;
// longjmp turns a value of 0 into 1, so exit codes 0 and 1 would look alike at the setjmp. Adding
// 1 keeps them apart: code 7 arrives as 8, and the tests compare v - 1. A test must have set
// leave_point in a frame that is still active before anything can leave.
void leave_for_test(unsigned code) { longjmp(leave_point, int(code) + 1); }

std::string session_out;
void capture_output(uint32_t ch) { session_out += char(ch); }

// These globals live outside the workspace and would carry over from one test to the next. The
// shared set-up runs first so that the values set here are the ones in force. The leave hook must
// point at leave_for_test, or an exit request would not come back to the test that made it.
void fresh_workspace() {
    test_support::fresh_workspace();
    running_flag = 0;
    error_services = {};
    one_shot_error_hook = nullptr;
    top_level_entry_flags = 0;
    suppress_error_report = 0;
    session_is_interactive = 0;
    pending_exit_code = 0;
    fatal_stream_error_pending = 0;
    leave_interpreter_hook = leave_for_test;
    output_callback = capture_output;
    session_out.clear();
}

using test_support::dispatched;

// Gives the number of the error that f signals, or 0 when f runs to its end, which is how the
// control routine tests below tell success from failure.
template <class F> uint32_t signalled_at_startup(F f) { return test_support::signalled(f); }

using test_support::dmx;
// A word of the DMX record packs two 32-bit fields. For DMX_OSKIND_EN the high half is the error
// number and the low half the kind of system error. The record must exist, since neither helper
// checks dmx() for null.
uint32_t dmx_low(int w) { return uint32_t(pword(dmx(), w)); }
uint32_t dmx_high(int w) { return uint32_t(pword(dmx(), w) >> 32); }

TEST(Dispatcher, BeforeStartupItJumpsToTheStartupPoint) {
    fresh_workspace();
    // 5 is a marker value: had the dispatcher gone on to its normal work, it would have replaced
    // it with the number of the domain error.
    error_number_word = 5;
    int v = 0;
    last_signalled_error = 0;
    // signal_error does not return here. It jumps back to this setjmp with 1, and the error number
    // itself travels in last_signalled_error, which is why that is cleared first.
    if ((v = setjmp(startup_recovery_point)) == 0) signal_error(ERR_DOMAIN, 0, 0, "t.c", 1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(last_signalled_error, uint32_t(ERR_DOMAIN));
    EXPECT_EQ(error_number_word, 5u) << "nothing else runs before start-up is complete";
}

TEST(Dispatcher, AplErrorSetsEnAndDmxAndReturnsToTheTopLevel) {
    fresh_workspace();
    // The third argument carries two values. The high half, 13, ends up as the system error code
    // in DMX_INDEX_OSCODE, and the low half, 0, as the kind in DMX_OSKIND_EN. The file name and
    // 777 become the location and line.
    int code = dispatched([] { signal_error(25, 0, (uint64_t(13) << 32) | 0, "qfile1.c", 777); });
    EXPECT_EQ(code, STATE_BACK_TO_SESSION);
    EXPECT_EQ(error_number_word, 24u);
    ASSERT_NE(dmx(), nullptr);
    EXPECT_EQ(frame_tag(dmx()), 0x5D05u);
    EXPECT_EQ(pword(dmx(), 4), 7u);
    EXPECT_EQ(dmx_high(DMX_OSKIND_EN), 24u);
    EXPECT_EQ(dmx_low(DMX_OSKIND_EN), 0u);
    EXPECT_EQ(dmx_high(DMX_INDEX_OSCODE), 13u);
    EXPECT_EQ(dmx_high(DMX_CATEGORY_LINE), 777u);
    EXPECT_STREQ(static_cast<char*>(pocket_data(as_pocket(pword(dmx(), DMX_LOCATION)))), "qfile1.c");
    EXPECT_TRUE(as_pocket(pword(dmx(), DMX_MESSAGE))->flags & FLAG_NO_SQUEEZE);
    // fresh_workspace left session_is_interactive at 0, so the report is held back and the flag
    // tells the top level so. ReportIsPrintedOrSuppressedOnce shows the opposite case, where
    // printing leaves the flag at 0.
    EXPECT_EQ(top_level_entry_flags, 1u) << "nothing was printed";
    EXPECT_EQ(session_out, "");

    // 35 folds to 19; the same record is reused.
    pocket* record = dmx();
    // This file name has 67 characters and the record keeps the first 63, followed by a terminator
    // that strlen can find.
    dispatched([] { signal_error(35, 0, 0, "a_rather_long_source_file_name_that_goes_on_and_on_past_the_limit.c", 2); });
    EXPECT_EQ(error_number_word, 19u);
    EXPECT_EQ(dmx(), record);
    EXPECT_EQ(strlen(static_cast<char*>(pocket_data(as_pocket(pword(dmx(), DMX_LOCATION))))), 63u);
}

TEST(Dispatcher, InternalCodesLeaveEnAndDmxAlone) {
    fresh_workspace();
    // An ordinary error first fills the error number and the record, so each internal code in the
    // loop has known values that it must leave as they are.
    dispatched([] { signal_error(ERR_INDEX, 0, 0, "x.c", 3); });
    uint64_t en_word = pword(dmx(), DMX_OSKIND_EN);
    for (uint32_t n : {uint32_t(error_code_reset), uint32_t(error_code_silent), uint32_t(error_code_debug_reset)}) {
        top_level_entry_flags = 0;
        // With an interactive session an ordinary error would print its text, so the empty output
        // below is due to the code signalled and not to a quiet session.
        session_is_interactive = 1;
        int code = dispatched([n] { signal_error(n, 0, 0, "y.c", 4); });
        EXPECT_EQ(code, STATE_BACK_TO_SESSION) << n;
        EXPECT_EQ(error_number_word, uint64_t(ERR_INDEX)) << n;
        EXPECT_EQ(pword(dmx(), DMX_OSKIND_EN), en_word) << n;
        EXPECT_EQ(session_out, "") << n << ": no report";
    }
}

TEST(Dispatcher, ReportIsPrintedOrSuppressedOnce) {
    fresh_workspace();
    // An interactive session is needed for the report to reach output_callback, which collects it
    // in session_out with its closing newline.
    session_is_interactive = 1;
    dispatched([] { signal_error(ERR_LENGTH, 0, 0, "z.c", 5); });
    EXPECT_EQ(session_out, "LENGTH ERROR\n");
    EXPECT_EQ(top_level_entry_flags, 0u);

    session_out.clear();
    // The dispatcher clears this flag as it uses it. The first error is silent and sets the entry
    // flag to 1, and the identical error after it prints again.
    suppress_error_report = 1;
    dispatched([] { signal_error(ERR_LENGTH, 0, 0, "z.c", 5); });
    EXPECT_EQ(session_out, "");
    EXPECT_EQ(suppress_error_report, 0);
    EXPECT_EQ(top_level_entry_flags, 1u);
    dispatched([] { signal_error(ERR_LENGTH, 0, 0, "z.c", 5); });
    EXPECT_EQ(session_out, "LENGTH ERROR\n") << "the flag served one error only";

    // A dfn guard in effect on the top frame keeps 32772 quiet. The program
    // sets no guard_in_effect: a dfn's error guard runs as a localised trap,
    // so no 32772 comes from a guard, and the tracer's own 32772 chooses its
    // report itself; the test stands in for a guard's mark.
    session_out.clear();
    error_services.guard_in_effect = [](void*) { return 1; };
    dispatched([] { signal_error(error_code_dfn_unwind, 0, 0, "dfn.c", 6); });
    EXPECT_EQ(session_out, "");
    error_services.guard_in_effect = [](void*) { return 0; };
    dispatched([] { signal_error(error_code_dfn_unwind, 0, 0, "dfn.c", 6); });
    // The text of 32772 is empty, as the table in ErrorText shows, so a report of it comes out as
    // the newline alone. This is what tells a printed empty report from none.
    EXPECT_EQ(session_out, "\n") << "reported, with its empty text";
}

int hook_calls;
TEST(Dispatcher, OneShotHookRunsOnceAndIsCleared) {
    fresh_workspace();
    hook_calls = 0;
    // Adding the error number instead of 1 checks two things at once: a hook run twice would leave
    // 2 * ERR_RANK, and one given another number would leave a different sum.
    one_shot_error_hook = [](uint32_t n) { hook_calls += int(n); };
    dispatched([] { signal_error(ERR_RANK, 0, 0, "r.c", 7); });
    EXPECT_EQ(hook_calls, int(ERR_RANK));
    EXPECT_EQ(one_shot_error_hook, nullptr);
    dispatched([] { signal_error(ERR_RANK, 0, 0, "r.c", 7); });
    EXPECT_EQ(hook_calls, int(ERR_RANK));
}

TEST(Dispatcher, ErrorInAFunctionSuspendsItAndRecordsTheLine) {
    fresh_workspace();
    push_context_frame(CK_PENDENT);
    // The context frame is remembered before a marker frame goes on top of it. Unwinding has to
    // remove the marker and stop at this frame, which the comparison with si_top() checks
    // afterwards.
    pocket* level = si_top();
    push_marker_frame();
    pocket* line = pocket_alloc(ET_INT32, 1, 6);
    code_register.pocket = as_word(line);
    // Places the cursor 8 bytes into the 24 bytes of line data. The context stores the offset plus
    // 1, which gives the 9 expected below. An offset rather than an address stays valid if the
    // line is moved.
    code_register.cursor = word(pocket_data(line)) + 8;
    word* names = getspace(4);  // an empty line name table: a pocket list of no names
    names[1] = 1;
    names[2] = KIND_POCKET_LIST;
    names[3] = 0;
    name_table_register = word(names);
    // A text waiting in this slot belongs to the error about to be signalled. The dispatcher moves
    // it into the context, which empties the slot, and the record then has a non-zero
    // DMX_SIGNALLED_EM.
    root_slot(RS_PENDING_SIGNAL) = as_word(narrow_string_array("Mine"));
    running_flag = 1;
    dispatched([] { signal_error(ERR_VALUE, 0, 0, "v.c", 8); });
    running_flag = 0;
    EXPECT_EQ(si_top(), level);
    // The live frame and the saved context differ on purpose: the frame on the stack becomes
    // suspended, while the copy in RS_ERROR_CONTEXT keeps the pendent kind the function had when
    // it failed.
    EXPECT_EQ(frame_kind(level), unsigned(CK_SUSPENDED));
    pocket* ctx = as_pocket(root_slot(RS_ERROR_CONTEXT));
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(frame_class_of(ctx), unsigned(FC_CONTEXT));
    EXPECT_EQ(frame_kind(ctx), unsigned(CK_PENDENT));
    EXPECT_EQ(pword(ctx, CF_CODE), as_word(line));
    EXPECT_EQ(pword(ctx, CF_CURSOR), 9u) << "byte offset of the cursor plus 1";
    EXPECT_EQ(root_slot(RS_PENDING_SIGNAL), 0u) << "moved into the context";
    EXPECT_EQ(pword(dmx(), DMX_CONTEXT), as_word(ctx));
    EXPECT_NE(pword(dmx(), DMX_SIGNALLED_EM), 0u) << "a character array given by the signal";
    EXPECT_EQ(code_register.pocket, 0u) << "the failing line is dropped";
}

TEST(Dispatcher, UnwindHookDropsTheContextAndReturnsToTheDispatcher) {
    fresh_workspace();
    root_slot(RS_ERROR_CONTEXT) = as_word(pocket_alloc(ET_INT8, 1, 1));
    // The hook leaves by jumping to the recovery point set in the same statement. The second
    // return of setjmp is non-zero, so the call is skipped and control reaches the check.
    if (setjmp(dispatcher_recovery_point) == 0) dispatcher_unwind_hook(1);
    EXPECT_EQ(root_slot(RS_ERROR_CONTEXT), 0u);
}

// The default Vendor is entry 15 of the constant list; a list of 15 entries
// has none, and nothing past it is read.
TEST(Dmx, VendorIsReadOnlyFromAnEntryThatExists) {
    fresh_workspace();
    pocket* list = as_pocket(root_slot(RS_CONST_LIST));
    // The entry count sits in the flag word from bit 4 up, twelve bits wide. With 15 entries the
    // valid indexes are 0 to 14, so entry 15 does not exist yet.
    ASSERT_EQ((list->flags >> 4) & 0xFFF, 15u);
    dispatched([] { signal_error(ERR_DOMAIN, 0, 0, "d.c", 9); });
    EXPECT_EQ(pword(dmx(), DMX_VENDOR), 0u);

    constant_list_add(narrow_string_array("Vendor"));
    // Building the string and adding it allocate, and an allocation may move pockets, so the list
    // is fetched again from its root slot. Entries start at word 3, which puts entry 15 at word
    // 18.
    list = as_pocket(root_slot(RS_CONST_LIST));
    word entry = pword(list, 3 + 15);
    uint64_t before = as_pocket(entry)->ref_count;
    dispatched([] { signal_error(ERR_DOMAIN, 0, 0, "d.c", 9); });
    EXPECT_EQ(pword(dmx(), DMX_VENDOR), entry);
    // The record holds a reference of its own to the vendor text, so the count rises by exactly
    // one and the text stays alive for as long as the record points to it.
    EXPECT_EQ(as_pocket(entry)->ref_count, before + 1);
}

// A pending interrupt must not cut the record's creation short after its
// block was reserved: the record comes out whole and the interrupt waits.
TEST(Dmx, PendingInterruptDoesNotBreakTheRecord) {
    fresh_workspace();
    int pending = 1;
    int* saved_flag = weak_interrupt_pending_flag;
    weak_interrupt_pending_flag = &pending;
    interrupts_allowed = 1;
    // Drops the existing record so that the next error has to build a new one, which is the path
    // where an interrupt could strike between reserving the block and filling it.
    release_slot(dmx_record_slot());
    dispatched([] { signal_error(ERR_SYNTAX, 0, 0, "s.c", 10); });
    // The flag pointer refers to a local variable, so it is put back before the first ASSERT,
    // which could return from the test and leave the pointer aimed at a dead stack frame.
    weak_interrupt_pending_flag = saved_flag;
    ASSERT_NE(dmx(), nullptr);
    EXPECT_TRUE(is_pocket_word(pword(dmx(), DMX_MESSAGE)));
    EXPECT_TRUE(is_pocket_word(pword(dmx(), DMX_LOCATION)));
    EXPECT_EQ(dmx_high(DMX_OSKIND_EN), uint32_t(ERR_SYNTAX));
    EXPECT_EQ(pending, 1);
}

TEST(Dmx, MessageIsFormattedAndGrowsWhenLong) {
    fresh_workspace();
    // Stands in for the message catalogue: id 4 gets the first format and other ids the second. It
    // reports index 4 and category 1 in both cases, which are the low halves checked below, and
    // returns 1 to say that an entry was found.
    dmx_catalogue_entry = [](int32_t id, const char16_t** f, uint32_t* index, uint32_t* category) {
        *f = id == 4 ? u"%ls not supported on this platform" : u"%ls and %d more";
        *index = 4;
        *category = 1;
        return 1;
    };
    dispatched([] { signal_error(ERR_NONCE, 4, 0, "n.c", 11, u"Spinning"); });
    pocket* m = as_pocket(pword(dmx(), DMX_MESSAGE));
    EXPECT_EQ(std::u16string(static_cast<char16_t*>(pocket_data(m))), u"Spinning not supported on this platform");
    EXPECT_EQ(dmx_low(DMX_INDEX_OSCODE), 4u);
    EXPECT_EQ(dmx_low(DMX_CATEGORY_LINE), 1u);

    // Static storage makes element 300 the zero terminator and lets the lambda below use the array
    // without a capture. The formatted text has 300 characters plus the 11 of " and 3 more", 311
    // in all, so the message needs a larger block than before.
    static char16_t long_text[301];
    for (int i = 0; i < 300; i++) long_text[i] = u'a' + i % 26;
    dispatched([] { signal_error(ERR_NONCE, 5, 0, "n.c", 12, long_text, 3); });
    m = as_pocket(pword(dmx(), DMX_MESSAGE));
    EXPECT_GE(pocket_shape(m)[0], 320u);
    EXPECT_TRUE(m->flags & FLAG_NO_SQUEEZE);
    EXPECT_EQ(std::u16string(static_cast<char16_t*>(pocket_data(m))), std::u16string(long_text) + u" and 3 more");
    // The fresh_workspace above does not reset this pointer itself, so the test clears it to keep
    // its formats out of later errors.
    dmx_catalogue_entry = nullptr;
}

// ---- exit and leave ----

int cleanup_failures;
// Fails as many times as cleanup_failures says and then succeeds. The counter drops on each call,
// failing or not: starting from 1, one call leaves 0 and a second, successful call would leave -1.
void failing_console_mode_restore() {
    if (cleanup_failures-- > 0) signal_error(ERR_DOMAIN, 0, 0, "term.c", 1);
}
int event_hook_type;

TEST(ExitPaths, ExitRunsTheShutDownHooksAndLeavesWithTheCode) {
    fresh_workspace();
    event_hook_type = -1;
    // This local is set before setjmp and not changed afterwards, so its value is still defined
    // when longjmp brings control back to the line that restores the hook.
    void (*saved_hooks)(int) = run_event_hooks_hook;
    run_event_hooks_hook = [](int type) { event_hook_type = type; };
    int v = setjmp(leave_point);
    if (v == 0) dispatched([] { signal_exit_request(7); });
    run_event_hooks_hook = saved_hooks;
    EXPECT_EQ(v - 1, 7);
    EXPECT_EQ(event_hook_type, 1);
    // Clears a hook that the exit may have left armed, so that the next dispatch in this test
    // starts without it.
    one_shot_error_hook = nullptr;

    fatal_stream_error_pending = 1;  // forces exit code 2
    v = setjmp(leave_point);
    if (v == 0) dispatched([] { signal_exit_request(0); });
    EXPECT_EQ(v - 1, 2);
    one_shot_error_hook = nullptr;
}

TEST(ExitPaths, ErrorDuringExitCleanUpIsSystemError350NotALoop) {
    test_support::in_temp_folder t;  // the system error's core file is written in the current folder
    // One failure covers a clean-up that breaks once and then works. A thousand cover one that
    // breaks each time it is tried, where retrying after each error would go round again and
    // again. Both must end in the same single system error and exit code 3.
    for (int failures : {1, 1000}) {
        fresh_workspace();
        cleanup_failures = failures;
        error_services.console_mode_restore = failing_console_mode_restore;
        // Capture starts before the jump point is set and ends after control is back, so the text
        // written on the way out is collected even though the frames that wrote it are gone.
        testing::internal::CaptureStderr();
        int v = setjmp(leave_point);
        if (v == 0) dispatched([] { signal_exit_request(0); });
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(v - 1, 3) << failures;
        EXPECT_NE(err.find("Syserror: 350"), std::string::npos) << failures;
        // The first and the last occurrence are at the same position when the text appears exactly
        // once.
        EXPECT_EQ(err.find("Syserror: 350"), err.rfind("Syserror: 350")) << "reported once";
        one_shot_error_hook = nullptr;
        signalled_at_startup([] { raise_external_exception(); });
    }
}

TEST(ExitPaths, LeaveReturnsToTheLeavePointAndSoDoesAnErrorThere) {
    fresh_workspace();
    int v = setjmp(leave_recovery_point);
    if (v == 0) dispatched([] { signal_error(error_code_leave, 0, 0, "l.c", 1); });
    // A leave arrives at leave_recovery_point with -1, which sets it apart from the 0 of the
    // direct setjmp return.
    EXPECT_EQ(v, -1);

    cleanup_failures = 1;
    error_services.console_mode_restore = failing_console_mode_restore;
    v = setjmp(leave_recovery_point);
    if (v == 0) dispatched([] { signal_error(error_code_leave, 0, 0, "l.c", 1); });
    EXPECT_EQ(v, -1);
    // The counter went from 1 to 0, so the clean-up step ran once, failed, and was not tried
    // again, and the leave still reached its return point.
    EXPECT_EQ(cleanup_failures, 0);
    one_shot_error_hook = nullptr;

    // Once left, no hook is left behind to jump to a leave point that is gone.
    v = setjmp(leave_recovery_point);
    if (v == 0) dispatched([] { signal_error(error_code_leave, 0, 0, "l.c", 1); });
    EXPECT_EQ(v, -1);
    EXPECT_EQ(one_shot_error_hook, nullptr);
}

// ---- control routines ----

TEST(ControlRoutines, AbortRunsTheHookOnceAndKeepsTheEntryFlags) {
    fresh_workspace();
    // The hook is a plain function pointer, so its lambda cannot capture. Static variables let it
    // hand over what it saw, and they keep their values across the jump to the top level.
    static uint32_t seen_flags, seen_code;
    top_level_entry_flags = 4;
    top_level_abort_hook = [](uint32_t code) {
        seen_flags = top_level_entry_flags;
        seen_code = code;
    };
    int code = setjmp(top_level_recovery_point);
    // The argument 9 goes to the hook and not to the jump, which carries STATE_BACK_TO_SESSION.
    // The entry flags are 0 while the hook runs and return to 4 by the time control is back here.
    if (code == 0) abort_to_top_level(9);
    EXPECT_EQ(code, STATE_BACK_TO_SESSION);
    EXPECT_EQ(seen_code, 9u);
    EXPECT_EQ(seen_flags, 0u);
    EXPECT_EQ(top_level_entry_flags, 4u);
    EXPECT_EQ(top_level_abort_hook, nullptr);
}

TEST(ControlRoutines, IBeam5977ChecksAndSetsTheEmptyIndexMode) {
    fresh_workspace();
    // The routine sets the new mode from its argument and returns the old one. Starting at 1 with
    // an argument of 2, the mode becomes 2 and the result is 1. result_wanted has to be on for the
    // result that is read back.
    compat_5977 = 1;
    result_wanted = 1;
    Rarg.pocket = as_word(scalar_int_array(2));
    EXPECT_EQ(signalled_at_startup([] { ibeam_5977(); }), 0u);
    EXPECT_EQ(compat_5977, 2);
    ASSERT_TRUE(is_pocket_word(Rslt.pocket));
    acc_init_target(&result_accessor, &Rslt.pocket, TARGET_INTEGER);
    EXPECT_EQ(result_accessor.value.i64, 1);
    result_wanted = 0;

    struct {
        pocket* arg;
        uint32_t error;
    } cases[] = {
        {scalar_int_array(3), ERR_DOMAIN},
        {scalar_int_array(-1), ERR_DOMAIN},
        {pocket_alloc(ET_INT8, 1, 2), ERR_LENGTH},
        {pocket_alloc(ET_INT8, 1, 0), ERR_LENGTH},
    };
    for (auto& c : cases) {
        release_register(Rarg);
        Rarg.pocket = as_word(c.arg);
        EXPECT_EQ(signalled_at_startup([] { ibeam_5977(); }), c.error);
        EXPECT_EQ(compat_5977, 2) << "unchanged";
    }
}

TEST(ControlRoutines, QuadEmGivesTheTexts) {
    // skip
    fresh_workspace();
    pocket* v = pocket_alloc(ET_INT16, 1, 3);
    int16_t* d = static_cast<int16_t*>(pocket_data(v));
    // The vector is 16-bit because 1001 does not fit in 8 bits. The three numbers cover a text
    // from the table, a number formatted as "ERROR 8" and one whose text is empty.
    d[0] = 11, d[1] = 8, d[2] = 1001;
    Rarg.pocket = as_word(v);
    ASSERT_EQ(signalled_at_startup([] { quad_em(); }), 0u);
    pocket* r = as_pocket(Rslt.pocket);
    ASSERT_EQ(pocket_shape(r)[0], 3u);
    word* items = static_cast<word*>(pocket_data(r));
    EXPECT_EQ(vector_text(as_pocket(items[0])), "DOMAIN ERROR");
    EXPECT_EQ(vector_text(as_pocket(items[1])), "ERROR 8");
    EXPECT_EQ(vector_text(as_pocket(items[2])), "");

    release_register(Rarg);
    Rarg.pocket = as_word(scalar_int_array(4));
    ASSERT_EQ(signalled_at_startup([] { quad_em(); }), 0u);
    // A scalar argument gives the text itself as a simple character vector, whereas a vector
    // argument gives a nested vector with one text per number.
    EXPECT_EQ(pocket_rank(as_pocket(Rslt.pocket)), 1u);
    EXPECT_EQ(vector_text(as_pocket(Rslt.pocket)), "RANK ERROR");

    release_register(Rarg);
    Rarg.pocket = as_word(pocket_alloc(ET_INT8, 1, 0));
    ASSERT_EQ(signalled_at_startup([] { quad_em(); }), 0u);
    r = as_pocket(Rslt.pocket);
    EXPECT_EQ(pocket_shape(r)[0], 0u);
    // An empty nested array still has one item word, which holds its prototype. Reading item 0 is
    // therefore valid here although the length is 0.
    EXPECT_EQ(static_cast<word*>(pocket_data(r))[0], root_slot(RS_EMPTY_CHAR)) << "prototype";

    struct {
        pocket* arg;
        uint32_t error;
    } cases[] = {
        {scalar_int_array(-1), ERR_DOMAIN},
        {scalar_int_array(32774), ERR_DOMAIN},
        {pocket_alloc_matrix(ET_INT8, 2, 2), ERR_RANK},
    };
    // 32774 is refused although error_message_text has a text for it, so the range accepted here
    // is narrower than the table of texts.
    for (auto& c : cases) {
        release_register(Rarg);
        Rarg.pocket = as_word(c.arg);
        EXPECT_EQ(signalled_at_startup([] { quad_em(); }), c.error);
    }
}

TEST(ControlRoutines, ResetLineStateAndDebugLevel) {
    fresh_workspace();
    pocket* line = pocket_alloc(ET_INT32, 1, 2);
    code_register.pocket = as_word(line);
    line_state[LS_TRACE_LINE] = 1;
    interrupts_allowed = 0;
    running_flag = 0;
    // The argument decides about the trace line alone: with 1 it is kept, with 0 it is cleared. In
    // the first call the code register is emptied, and the running flag and interrupts are
    // switched on.
    EXPECT_EQ(reset_line_state(1), 0);
    EXPECT_EQ(code_register.pocket, 0u);
    EXPECT_GT(line->size_words, 0);
    EXPECT_EQ(running_flag, 1u);
    EXPECT_EQ(interrupts_allowed, 1);
    EXPECT_EQ(line_state[LS_TRACE_LINE], 1) << "kept unless the flag is 0";
    reset_line_state(0);
    EXPECT_EQ(line_state[LS_TRACE_LINE], 0);
    running_flag = 0;

    // The debug flags are global and also steer heap behaviour, so the value in force is saved and
    // put back after the loop.
    uint32_t saved = g_debug_flags;
    struct {
        uint32_t flags;
        int level;
    } cases[] = {{0, 0}, {1, 1}, {0x20, 2}, {0x10 | 0x20, 3}, {0x2 | 0x10, 4}};
    // The level is not a sum of the bits: 0x20 alone gives 2, adding 0x10 raises it to 3, and 0x10
    // together with 0x2 gives 4.
    for (auto c : cases) {
        g_debug_flags = c.flags;
        EXPECT_EQ(debug_check_level(), c.level) << c.flags;
    }
    g_debug_flags = saved;
}


// Whatever an error leaves behind (registers, temporaries, frames pushed on
// the way) is released on the way to the top level: many errors later the
// workspace holds no more than after the first.
TEST(Dispatcher, ManyErrorsLeaveBytesInUseAtTheirBaseline) {
    fresh_workspace();
    auto fail_holding_things = [] {
        // The node lives in a stack frame that the error jumps out of, so nothing here can pop it.
        // The dispatcher has to set the list back to its base mark, or g_temps_head would point
        // into a dead frame.
        temps_node held;
        temps_push(&held, pocket_alloc(ET_FLOAT64, 1, 100));
        Larg.pocket = as_word(pocket_alloc(ET_INT32, 2, 12));
        Rarg.pocket = as_word(narrow_string_array("some text"));
        word w = as_word(pocket_alloc(ET_NESTED, 1, 3));
        push_ref_frame(&w);
        // Gives up the local reference after the frame has taken its own, which leaves the frame
        // as the owner. The nested array is then freed when unwinding removes that frame.
        release_slot(&w);
        signal_error(ERR_DOMAIN, 0, 0, "t.c", 9);
    };
    // The first error also creates lasting things such as the DMX record, so the baseline is taken
    // after it. One leaked float array per round would add 800 bytes, or about 1.6 million over
    // the loop.
    dispatched(fail_holding_things);
    uint64_t baseline = heap_usage_bytes();
    for (int i = 0; i < 2000; i++) ASSERT_EQ(dispatched(fail_holding_things), STATE_BACK_TO_SESSION);
    EXPECT_EQ(heap_usage_bytes(), baseline);
    EXPECT_EQ(g_temps_head, g_temps_base_mark);
    EXPECT_EQ(Larg.pocket, 0u);
}

// The session is told of the error with the top frame shown as suspended; the
// session code may allocate and so move the frame, and the frame's own kind
// must still come back before the unwind suspends the function properly.
#ifdef TAVREL_SANITIZE
// Once the program's layers are in place, the checking build tells of an
// error-path step left empty, once, instead of skipping it without a word.
TEST(Dispatcher, ACheckingBuildTellsOfAnEmptyStepReached) {
    fresh_workspace();
    void (*saved)() = error_services.ap_call_abandon;
    error_services.ap_call_abandon = nullptr;
    // The note about an empty step is given while this flag is set. It is cleared again below,
    // because other tests run with empty services as a matter of course.
    process_services_installed = 1;
    testing::internal::CaptureStderr();
    dispatched([] { signal_error(ERR_DOMAIN, 0, 0, "s.c", 1); });
    // The second error reaches the same empty step, so a note given at each error would be found
    // twice.
    dispatched([] { signal_error(ERR_DOMAIN, 0, 0, "s.c", 2); });
    std::string err = testing::internal::GetCapturedStderr();
    process_services_installed = 0;
    error_services.ap_call_abandon = saved;
    const std::string note = "empty service ap_call_abandon";
    EXPECT_NE(err.find(note), std::string::npos) << err;
    EXPECT_EQ(err.find(note), err.rfind(note)) << "told once";
}
#endif

// The program sets no session_note_error: on the terminal the waiting input
// is ended and the output flushed by session_cancel_input later in the same
// dispatch. The test stands in for a session that tells its window manager
// of the error while the top frame shows suspended.
TEST(Dispatcher, ReportNoteSurvivesAMovingHeap) {
    fresh_workspace();
    pocket* line = pocket_alloc(ET_INT32, 1, 3);
    push_context_frame(CK_PENDENT);
    code_register.pocket = as_word(line);
    static unsigned kind_seen;
    error_services.session_note_error = [](uint32_t) {
        // The kind is recorded before the heap is made to move, and it is static so that the
        // captureless lambda can store it for the check after the dispatch.
        kind_seen = frame_kind(si_top());
        relocation_test();
    };
    ASSERT_EQ(dispatched([] { signal_error(ERR_DOMAIN, 0, 0, "m.c", 1); }), STATE_BACK_TO_SESSION);
    EXPECT_EQ(kind_seen, unsigned(CK_SUSPENDED));
    EXPECT_EQ(frame_kind(si_top()), unsigned(CK_SUSPENDED));
    EXPECT_EQ(code_register.pocket, 0u) << "suspending the function dropped its line";
    // Looks over the whole heap after the move, since a stale pointer used to restore the frame's
    // kind would have written into whatever now lies at the old address.
    EXPECT_EQ(heap_check_guarded(), 0);
}

}  // namespace

}  // namespace error_test
