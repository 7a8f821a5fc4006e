// Superclasses of the predefined controls: registered under this
// interpreter's names with the added class styles, their base procedures
// found by control class in any case, and rows without a procedure skipped.
#include <gtest/gtest.h>
#include <string>
#include "../../gui/superclasses.h"
#include "../../gui/window_classes.h"

namespace superclasses_test {

namespace {

LRESULT button_base(HWND w, unsigned m, WPARAM wp, LPARAM lp) { return m == WM_USER ? 2 : DefWindowProcW(w, m, wp, lp); }
LRESULT edit_base(HWND w, unsigned m, WPARAM wp, LPARAM lp) { return m == WM_USER ? 4 : DefWindowProcW(w, m, wp, lp); }
LRESULT static_base(HWND w, unsigned m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }
LRESULT list_base(HWND w, unsigned m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

// The procedure the superclasses send to first: it passes everything on to the base.
LRESULT control_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    char16_t name[128];
    GetClassNameW(w, name, 128);
    std::u16string n(name);
    const char16_t* base = n.rfind(u"TavrelEdit", 0) == 0 ? u"EDIT" : u"BUTTON";
    return CallWindowProcW(gui_class_find(base), w, m, wp, lp) * 10;
}

WNDPROC procs(superclass_proc_kind kind, const char16_t*) { return kind == SP_CONTROL ? control_proc : nullptr; }

// The tests start with no procedures, as the layer is before the interpreter
// gives them, and give back the ones an earlier test's installation left,
// with their classes. The stand-in control classes go first, so that the
// system's own are registered again when next asked for and the
// superclasses are built on them.
struct Superclasses : ::testing::Test {
    WNDPROC (*kept)(superclass_proc_kind, const char16_t*) = superclass_proc_hook;
    void SetUp() override { superclass_proc_hook = nullptr; }
    void TearDown() override {
        platform_windows_reset();
        superclass_proc_hook = kept;
        superclasses_forget();
        if (kept) gui_register_superclasses();   // the installation's classes, as the layer had them
    }
};

TEST_F(Superclasses, RegisteredUnderOwnNamesWithTheirBaseProcedures) {
    platform_windows_reset();
    superclasses_forget();
    struct {
        const char16_t* name;
        WNDPROC proc;
    } predefined[] = {{u"BUTTON", button_base}, {u"EDIT", edit_base}, {u"STATIC", static_base}, {u"LISTBOX", list_base}};
    for (auto& p : predefined) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = p.proc;
        wc.lpszClassName = p.name;
        ASSERT_NE(RegisterClassW(&wc), 0);
    }
    superclass_proc_hook = procs;
    EXPECT_EQ(gui_register_superclasses(), 1) << "rows whose control class is missing are skipped";
    superclass_proc_hook = nullptr;
    EXPECT_EQ(gui_class_find(u"listbox"), WNDPROC(list_base));
    EXPECT_EQ(gui_class_find(u"EDIT"), WNDPROC(edit_base));
    EXPECT_EQ(gui_class_find(u"MDICLIENT"), nullptr) << "a form-procedure row is not registered without one";
    EXPECT_EQ(gui_class_find(u"NOSUCH"), nullptr);
    // a Label chooses the Static row's own name, which takes double clicks
    ASSERT_NE(superclass_of_class(5), nullptr);
    EXPECT_EQ(std::u16string(superclass_of_class(5)->own_name), u"TavrelStatic");
    WNDCLASSW info{};
    ASSERT_TRUE(GetClassInfoW(program_instance(), instance_class_name(u"TavrelStatic"), &info));
    EXPECT_TRUE(info.style & CS_DBLCLKS);
    ASSERT_FALSE(GetClassInfoW(program_instance(), instance_class_name(u"TavrelGroup"), &info));
    // a window of the superclass reaches the interpreter's procedure, then the control's
    HWND e = CreateWindowExW(0, instance_class_name(u"TavrelEdit"), u"", 0, 0, 0, 5, 5, 0, 0, program_instance(), nullptr);
    HWND b = CreateWindowExW(0, instance_class_name(u"TavrelButton"), u"", 0, 0, 0, 5, 5, 0, 0, program_instance(), nullptr);
    EXPECT_EQ(SendMessageW(e, WM_USER, 0, 0), 40);
    EXPECT_EQ(SendMessageW(b, WM_USER, 0, 0), 20);
    superclasses_forget();
}

TEST_F(Superclasses, ObjectWindowsAreMadeFromThemAndReachTheControlBeforeTheyAreTied) {
    platform_windows_reset();
    superclasses_forget();
    WNDCLASSW wc{};
    wc.lpfnWndProc = edit_base;
    wc.lpszClassName = u"EDIT";
    ASSERT_NE(RegisterClassW(&wc), 0);
    EXPECT_EQ(superclass_name_for(4), nullptr) << "no procedures yet: the control's own class is used";
    superclass_proc_hook = procs;
    const char16_t* name = superclass_name_for(4);
    ASSERT_NE(name, nullptr);
    std::u16string own(name);
    EXPECT_EQ(own, std::u16string(instance_class_name(u"TavrelEdit")));
    EXPECT_EQ(superclass_name_for(1), nullptr) << "a Form has no superclass";
    HWND e = CreateWindowExW(0, own.c_str(), u"", 0, 0, 0, 5, 5, 0, 0, program_instance(), nullptr);
    EXPECT_EQ(superclass_base_of_window(e), WNDPROC(edit_base));
    WNDCLASSW plain{};
    plain.lpfnWndProc = DefWindowProcW;
    plain.lpszClassName = u"Plain";
    RegisterClassW(&plain);
    HWND p = CreateWindowExW(0, u"Plain", u"", 0, 0, 0, 5, 5, 0, 0, 0, nullptr);
    EXPECT_EQ(superclass_base_of_window(p), nullptr);
    // after the layer forgot its classes, the next request registers them again
    platform_windows_reset();
    ASSERT_NE(RegisterClassW(&wc), 0);
    EXPECT_NE(superclass_name_for(4), nullptr);
    superclass_proc_hook = nullptr;
    superclasses_forget();
}

}  // namespace

}  // namespace superclasses_test
