// The display's text when window messages run between its lines and move
// every pocket: the same as without them, in every destination and every
// way a session display is folded.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include "disp1.h"
#include "heap.h"
#include "host.h"
#include "root.h"
#include "si.h"
#include "sysvars.h"
#include "test_support.h"
#include "../../platform/windows/winapi.h"

void pending_input_install();

namespace display_pumped_test {

namespace {

using test_support::fresh_workspace;

// The slot gets its new value before the old one is released, so it does not name a released
// pocket in between.
void set_pw(int v) {
    word* s = sysvar_slot_quiet(SV_PW);
    ASSERT_NE(s, nullptr);
    word old = *s;
    *s = as_word(scalar_int_array(v));
    if (is_pocket_word(old)) _relpref(&old);
}

// Element i gets f(i), counted along the flattened array. The axes are collected in s, which has
// room for four, so a longer shape must not be passed. A complex element takes x as its real part
// and -x / 3 as its imaginary part: x = 3 gives 3 and -1.
pocket* numbers(unsigned type, std::initializer_list<uint64_t> shape, const std::function<double(uint64_t)>& f) {
    uint64_t n = 1, s[4];
    unsigned rank = 0;
    for (uint64_t k : shape) n *= k, s[rank++] = k;
    pocket* p = pocket_alloc_shaped(type, rank, s);
    for (uint64_t i = 0; i < n; i++) {
        double x = f(i);
        if (type == ET_INT32) static_cast<int32_t*>(pocket_data(p))[i] = int32_t(x);
        else if (type == ET_FLOAT64) static_cast<double*>(pocket_data(p))[i] = x;
        else static_cast<double*>(pocket_data(p))[2 * i] = x, static_cast<double*>(pocket_data(p))[2 * i + 1] = -x / 3;
    }
    return p;
}
// Element i is i * step - 40, so step 37 gives -40, -3, 34, 71. The mix of signs and lengths makes
// the column widths matter.
pocket* ints(std::initializer_list<uint64_t> shape, int64_t step = 1) {
    return numbers(ET_INT32, shape, [step](uint64_t i) { return double(int64_t(i) * step - 40); });
}

// Zero rows asks for a vector of cols items, anything else for a matrix. The items' pointers are
// stored without a further count, so the new pocket takes over the caller's reference to each of
// them.
pocket* nest(uint64_t rows, uint64_t cols, std::initializer_list<pocket*> items) {
    uint64_t shape[2] = {rows, cols};
    pocket* p = rows ? pocket_alloc_shaped(ET_NESTED, 2, shape) : pocket_alloc(ET_NESTED, 1, cols);
    word* d = static_cast<word*>(pocket_data(p));
    for (pocket* q : items) *d++ = as_word(q);
    return p;
}

std::u32string session_text;
void collect(uint32_t c) { session_text += char32_t(c); }

// The text of the value through the destination: what the session was sent,
// or the rows of the result (and the colour classes of the editor's).
std::u32string text_of(pocket* value, int mode) {
    session_text.clear();
    output_callback_fn saved = output_callback;
    output_callback = collect;
    // Whatever the register still holds is released before it is overwritten. The value then
    // belongs to Rarg and goes with the release after the display, so a caller cannot use it
    // again.
    release_register(Rarg);
    Rarg.pocket = as_word(value);
    display_capture(mode);
    output_callback = saved;
    release_register(Rarg);
    // These two modes deliver through output_callback, so there is no result to read from Rslt.
    if (mode == 2 || mode == 3) return session_text;
    std::u32string t;
    pocket* r = as_pocket(Rslt.pocket);
    // cols is the length of the last axis, and a newline follows each cols characters: with 5
    // columns, after elements 4 and 9. An empty result skips the loop, so the remainder is not
    // taken with zero columns.
    uint64_t n = array_element_count(r), cols = r->w[pocket_rank(r) - 1];
    for (uint64_t i = 0; i < n; i++) {
        t += char32_t(static_cast<const uint32_t*>(pocket_data(r))[i]);
        if ((i + 1) % cols == 0) t += U'\n';
    }
    // The editor's mode leaves one int8 class per character in Larg. They are appended as
    // characters counted from '0', so one string comparison covers text and colours.
    if (mode == 5 && is_pocket_word(Larg.pocket))
        for (uint64_t i = 0; i < n; i++) t += char32_t('0' + static_cast<const int8_t*>(pocket_data(as_pocket(Larg.pocket)))[i]);
    release_register(Rslt);
    release_register(Larg);
    return t;
}

// A message that allocates, then moves every pocket of the heap, and makes
// the text of a number as a window painting one would.
int pumped = 0;
// A pointer to a pocket, or number text, that the display kept from before the pump would now be
// stale, and its output would differ from the plain run.
void moving_message() {
    pumped++;
    pocket* p = pocket_alloc(ET_INT32, 1, 64);
    word w = as_word(p);
    _relpref(&w);
    relocation_test();
    number_text_measure m;
    double_to_text(-98765.4321, 10, 1, 0, &m, u'.', HIGH_MINUS);
}

class DisplayPumped : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_workspace();
        // Kept by the fixture, so that TearDown puts the hook back even when an assertion ends the
        // test early.
        kept = pump_pending_input_hook;
    }
    void TearDown() override { pump_pending_input_hook = kept; }
    void (*kept)() = nullptr;
};

TEST_F(DisplayPumped, TextIsTheSameWhenEveryLineLetsMessagesMoveTheHeap) {
    // pumps says whether messages must have run at all: true for the session modes 2 and 3, false
    // for the modes that build a result. value is a function because text_of gives up the pocket
    // it is handed, and each case needs it twice.
    struct {
        const char* what;
        int pw, mode;
        bool pumps;
        std::function<pocket*()> value;
    } cases[] = {
        {"matrix streamed to the session", 80, 2, true, [] { return ints({6, 5}, 37); }},
        {"matrix of planes, session line reader", 80, 3, true, [] { return ints({2, 3, 4}); }},
        {"matrix folded through its rows", 42, 2, true, [] { return ints({2, 150}, 7); }},
        {"planes folded through their rows", 30, 2, true, [] { return ints({2, 2, 40}, 3); }},
        {"one line of integers folded as it is written", 20, 2, true, [] { return ints({30}); }},
        {"one line of a rank-3 array folded as it is written", 25, 2, true, [] { return ints({1, 1, 60}, 11); }},
        {"floats folded as they are written", 30, 2, true,
         [] { return numbers(ET_FLOAT64, {45}, [](uint64_t i) { return (double(i) - 9) / 7; }); }},
        {"complex numbers folded as they are written", 30, 2, true,
         [] { return numbers(ET_CMPX, {25}, [](uint64_t i) { return double(i) * 1.5 - 4; }); }},
        {"a long vector the layout checks for interrupts in", 80, 2, true, [] { return ints({40000}, 13); }},
        {"nested boxes streamed", 80, 2, true,
         [] { return nest(0, 3, {ints({2}), ints({2, 2}), narrow_string_array("abc")}); }},
        {"nested matrix folded", 24, 2, true,
         [] { return nest(2, 2, {ints({12}, 9), narrow_string_array("text"), ints({3, 3}), ints({4}, 5)}); }},
        {"mixed scalars, text and numbers streamed", 80, 2, true,
         [] { return nest(0, 4, {scalar_int_array(7), narrow_string_array("ab"), float_scalar(2.5), ints({3, 2})}); }},
        {"mixed folded", 16, 2, true,
         [] { return nest(0, 4, {scalar_int_array(7), narrow_string_array("abcdefgh"), float_scalar(2.5), ints({9})}); }},
        {"format of a vector", 20, 0, false, [] { return ints({30}); }},
        {"format of nested boxes", 80, 0, false, [] { return nest(0, 2, {ints({2}), ints({2, 2})}); }},
        {"matrix of a nested value", 80, 1, false,
         [] { return nest(0, 3, {ints({2}), ints({2, 2}), narrow_string_array("abc")}); }},
        {"editor text and colours", 80, 5, false, [] { return nest(0, 2, {ints({3}), narrow_string_array("xy")}); }},
    };
    for (auto& c : cases) {
        set_pw(c.pw);
        // The first run has no pump and supplies the text that the second must reproduce.
        pump_pending_input_hook = nullptr;
        std::u32string plain = text_of(c.value(), c.mode);
        int64_t frames = si_frame_count;
        pump_pending_input_hook = moving_message;
        // Zeroed for each case, since a count left from an earlier one would satisfy the check for
        // pumps.
        pumped = 0;
        EXPECT_EQ(text_of(c.value(), c.mode), plain) << c.what;
        EXPECT_EQ(pumped > 0, c.pumps) << c.what;
        // A frame pushed for the display must be gone again when it returns.
        EXPECT_EQ(si_frame_count, frames) << c.what;
        heap_check_all(1);
    }
}

// A window whose message uses the registers as APL code would, allocates,
// moves the heap and posts itself again, until it has run this many times.
constexpr unsigned BUSY = WM_USER + 17;
// Set before the first message is posted; busy_proc counts it down and stops posting at zero.
int busy_left = 0;
LRESULT busy_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg != BUSY) return DefWindowProcW(w, msg, wp, lp);
    pumped++;
    // Each register is released and given a scalar of its own number. A display that did not keep
    // its registers over the pump would go on with these scalars in place of its array.
    for (int r : {REG_LARG, REG_RARG, REG_RSLT, REG_DISPLAY_ARRAY, REG_DISPLAY_NODE}) {
        release_register(reg(r));
        reg(r).pocket = as_word(scalar_int_array(r));
    }
    relocation_test();
    // The decrement comes before the test: starting from 20, the test's one message is followed by
    // 19 posted here, which makes 20 runs.
    if (--busy_left > 0) PostMessageW(w, BUSY, 0, 0);
    return 0;
}

TEST_F(DisplayPumped, QueuedWindowMessagesRunAtTheCutsOfALineWithTheRegistersKept) {
    platform_windows_reset();
    WNDCLASSW wc{};
    wc.lpfnWndProc = busy_proc;
    wc.lpszClassName = u"DisplayPumpedBusy";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"DisplayPumpedBusy", u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(w, HWND(0));
    set_pw(30);
    auto folded = [] { return ints({200}, 7); };
    // The reference text is made before the pump is installed. The fixture puts the earlier hook
    // back afterwards.
    pump_pending_input_hook = nullptr;
    std::u32string plain = text_of(folded(), 2);
    pending_input_install();
    pumped = 0;
    busy_left = 20;
    PostMessageW(w, BUSY, 0, 0);
    EXPECT_EQ(text_of(folded(), 2), plain);
    // All twenty messages must have been taken within the single display, each one posted by the
    // one before it.
    EXPECT_EQ(pumped, 20);
    // Makes sure the line was cut often enough, so that a pump taking only one message per cut
    // could still reach twenty.
    EXPECT_EQ(std::count(plain.begin(), plain.end(), U'\n') > 20, true);
    heap_check_all(1);
    DestroyWindow(w);
    platform_windows_reset();
}

}  // namespace

}  // namespace display_pumped_test
