// Window classes of this interpreter: the suffix that tells its windows from
// others', the registration list emptied at exit, and messages sent to a
// window's whole tree, deepest first.
#include <gtest/gtest.h>
#include <string>
#include "../../gui/window_classes.h"

namespace window_classes_test {

namespace {

// Exercises class registration, the test for our own windows and messages sent through a window
// tree, all on the emulated window layer. Windows of a class built by record() append their text
// to the shared string trace on WM_USER + 7, so its contents show who was reached and in what
// order. The fixture resets the layer and the class list before and after each test and empties
// trace at the start, because all three outlive a single test.
std::string trace;

// Returns the first character of the window's text, so the result of a send tells which window's
// answer was passed back.
LRESULT tracing_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER + 7) {
        char16_t t[16];
        int n = GetWindowTextW(w, t, 16);
        trace += std::string(t, t + n) + " ";
        return LRESULT(t[0]);
    }
    return DefWindowProcW(w, m, wp, lp);
}

struct WindowClasses : ::testing::Test {
    void SetUp() override {
        platform_windows_reset();
        unregister_all_classes();
        trace.clear();
    }
    void TearDown() override {
        unregister_all_classes();
        platform_windows_reset();
    }
};

WNDCLASSW record(const char16_t* name) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = tracing_proc;
    wc.lpszClassName = name;
    return wc;
}

}  // namespace

TEST_F(WindowClasses, OwnClassesEndWithTheSuffix) {
    std::u16string own = instance_class_name(u"TavrelSession");
    // "TavrelSession" is 13 characters long, the suffix 16.
    ASSERT_EQ(own.size(), 13u + 16u);
    std::u16string suffix = own.substr(13);
    for (char16_t c : suffix) EXPECT_TRUE(isxdigit(int(c)));
    EXPECT_EQ(std::u16string(instance_class_name(u"")), suffix);
    WNDCLASSW wc = record(u"TavrelSession");
    // The record holds the bare name; registration adds the suffix, which is why the rows below
    // can create a window of class own.
    ASSERT_NE(register_class_from_record(&wc), 0);
    // another interpreter's name for the same class, and names that hold our
    // suffix without ending with it
    std::u16string other = u"TavrelSession" + std::u16string(16, u'0');
    // Sixteen zeros could happen to be our own suffix, so the last digit is changed if the names
    // coincide.
    if (other == own) other[other.size() - 1] = u'1';
    std::u16string middle = u"X" + suffix + u"Y", twice = suffix + u"Z" + suffix;
    for (const std::u16string* name : {&other, &middle, &twice}) {
        // Registered directly, so these names stay exactly as written.
        WNDCLASSW c = record(name->c_str());
        ASSERT_NE(RegisterClassW(&c), 0);
    }
    struct { std::u16string cls; bool own; } rows[] = {
        {own, true}, {other, false}, {middle, false}, {twice, false},
    };
    for (auto& r : rows) {
        HWND w = CreateWindowExW(0, r.cls.c_str(), u"w", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
        ASSERT_NE(w, 0u);
        EXPECT_EQ(is_own_window_class(w), r.own) << std::string(r.cls.begin(), r.cls.end());
        EXPECT_TRUE(is_own_instance_window(w));
        DestroyWindow(w);
    }
    // No window has no class to match, yet the instance test accepts it.
    EXPECT_FALSE(is_own_window_class(0));
    EXPECT_TRUE(is_own_instance_window(0));
}

TEST_F(WindowClasses, EveryListedClassIsUnregistered) {
    const char16_t* bases[] = {u"TavrelOutput", u"TavrelEdit", u"TavrelTrace"};
    for (const char16_t* b : bases) {
        WNDCLASSW wc = record(b);
        ASSERT_NE(register_class_from_record(&wc), 0);
    }
    WNDCLASSW again = record(u"TavrelEdit");
    EXPECT_EQ(register_class_from_record(&again), 0);   // taken: not listed twice
    EXPECT_EQ(registered_class_count(), 3);
    unregister_all_classes();
    EXPECT_EQ(registered_class_count(), 0);
    for (const char16_t* b : bases) {
        WNDCLASSW wc{};
        // Looked up by the suffixed name, since the bare one was never registered and its absence
        // would prove nothing.
        EXPECT_FALSE(GetClassInfoW(program_instance(), instance_class_name(b), &wc));
        wc = record(b);
        EXPECT_NE(register_class_from_record(&wc), 0);   // registering again succeeds
    }
}

TEST_F(WindowClasses, TreeMessagesAndFrames) {
    WNDCLASSW wc = record(u"Tree");
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND top = CreateWindowExW(0, u"Tree", u"W", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
    HWND a = CreateWindowExW(0, u"Tree", u"A", WS_CHILD, 0, 0, 10, 10, top, 1, 0, nullptr);
    HWND a1 = CreateWindowExW(0, u"Tree", u"G", WS_CHILD, 0, 0, 5, 5, a, 2, 0, nullptr);
    HWND b = CreateWindowExW(0, u"Tree", u"B", WS_CHILD, 0, 0, 10, 10, top, 3, 0, nullptr);
    ASSERT_TRUE(top && a && a1 && b);
    std::string order;
    // Sibling order is read from the layer, so the test holds whichever of A and B is on top.
    for (HWND c = GetWindow(top, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) order += c == a ? "A " : "B ";
    // grandchild before its child, each child in z-order, the window last
    EXPECT_EQ(send_message_recursive(top, WM_USER + 7, 0, 0), LRESULT(u'W'));
    EXPECT_EQ(trace, order == "A B " ? "G A B W " : "B G A W ");
    trace.clear();
    EXPECT_EQ(send_message_recursive(a1, WM_USER + 7, 0, 0), LRESULT(u'G'));
    EXPECT_EQ(trace, "G ");

    EXPECT_EQ(parent_if_child(a1), a);
    EXPECT_EQ(parent_if_child(top), 0u);
    EXPECT_EQ(enclosing_frame_window(a1), top);   // the parent's parent
    EXPECT_EQ(enclosing_frame_window(a), 0u);     // its parent is no child
    session_pane_window = a;
    EXPECT_EQ(enclosing_frame_window(a1), a);     // the session pane itself
    // The fixture does not reset this global, so it must go back to 0 here.
    session_pane_window = 0;
    EXPECT_EQ(enclosing_frame_window(0), 0u);
    DestroyWindow(top);
}

}  // namespace window_classes_test
