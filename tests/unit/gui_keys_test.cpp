// Keys of object windows with injected input: dead keys held for the next
// key, accelerators of a form's objects, and the dialog keys a KeyPress
// leaves (Escape, arrows, Ctrl+Tab, mnemonics typed without Alt), with the
// focus rules they follow.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../gui/accel_table.h"
#include "../../platform/windows/controls.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_keys_test {

using window_test_support::give;
using window_test_support::key;
using window_test_support::pump;

namespace {

std::vector<gui_raised_event> raised;
int capture(const gui_raised_event& e) {
    raised.push_back(e);
    return 0;
}

pocket* ints(std::initializer_list<int32_t> v) {
    pocket* p = pocket_alloc(ET_INT32, 1, v.size());
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (int32_t x : v) *d++ = x;
    return p;
}

using rows = std::vector<std::vector<int64_t>>;

struct GuiKeys : window_test_support::gui_test {
    int (*saved)(const gui_raised_event&) = nullptr;
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        platform_windows_reset();
        gui_wndproc_forget_all();
        saved = gui_raise_event;
        gui_raise_event = capture;
        form = make(GC_FORM, 1, u"F");
        raised.clear();
    }
    void TearDown() override {
        gui_windows_reset();
        platform_windows_reset();
        gui_wndproc_forget_all();
        gui_raise_event = saved;
    }
    int make(int cls, int parent, const char16_t* caption = nullptr, const char16_t* style = nullptr) {
        int n = gui_new_record(cls, parent, nullptr);
        if (caption) give(n, gui_class_has_property(cls, PX_CAPTION) ? PX_CAPTION : PX_TEXT, gui_text_value(caption));
        if (style) give(n, PX_STYLE, gui_text_value(style));
        return n;
    }
    HWND window(int n) {
        if (!gui_window_handle(n)) gui_window_make(n);
        return HWND(gui_window_handle(n));
    }
    void with(int modifier, int vk, char16_t ch = 0) {
        platform_inject_key(modifier, true);
        key(vk, ch);
        platform_inject_key(modifier, false);
        pump();
    }
    rows events(int object, int only = 0) {
        rows out;
        for (auto& e : raised)
            if (e.object == object && (!only || e.event == only)) {
                std::vector<int64_t> row{e.event};
                for (int i = 0; i < e.count; i++) row.push_back(e.args[i]);
                out.push_back(row);
            }
        return out;
    }
    std::u16string text(HWND w) {
        char16_t b[64] = {};
        GetWindowTextW(w, b, 64);
        return b;
    }
};

TEST_F(GuiKeys, ADeadKeyWaitsForTheNextKey) {
    int e = make(GC_EDIT, form);
    HWND ew = window(form) ? window(e) : 0;
    constexpr int DEAD = 0xDE;
    constexpr char16_t ACUTE = 0xB4;
    platform_set_dead_key(DEAD, ACUTE);
    SetFocus(ew);
    struct row {
        std::vector<std::pair<int, char16_t>> keys;
        rows presses;
        std::u16string typed;
    };
    const row table[] = {
        // the dead character's own KeyPress first, then the key's
        {{{DEAD, ACUTE}, {'E', u'e'}}, {{WE_KEYPRESS, ACUTE, ACUTE, ACUTE, 0}, {WE_KEYPRESS, 0, u'e', 'E', 0}}, u"\u00B4e"},
        // Space gives the dead character alone
        {{{DEAD, ACUTE}, {VK_SPACE, u' '}}, {{WE_KEYPRESS, 0, ACUTE, VK_SPACE, 0}}, u"\u00B4"},
        // a second dead key is the key that follows the first
        {{{DEAD, ACUTE}, {DEAD, ACUTE}}, {{WE_KEYPRESS, ACUTE, ACUTE, ACUTE, 0}, {WE_KEYPRESS, 0, ACUTE, DEAD, 0}},
         u"\u00B4\u00B4"},
        // a key without a character leaves the dead key waiting
        {{{DEAD, ACUTE}, {VK_LEFT, 0}, {'A', u'a'}},
         {{WE_KEYPRESS, 0, 0, VK_LEFT, 0}, {WE_KEYPRESS, ACUTE, ACUTE, ACUTE, 0}, {WE_KEYPRESS, 0, u'a', 'A', 0}},
         u"\u00B4a"},
        {{{'A', u'a'}}, {{WE_KEYPRESS, 0, u'a', 'A', 0}}, u"a"},
    };
    for (const row& r : table) {
        gui_quiet_change++;
        SetWindowTextW(ew, u"");
        gui_quiet_change--;
        raised.clear();
        for (auto [vk, ch] : r.keys) key(vk, ch);
        EXPECT_EQ(events(e, WE_KEYPRESS), r.presses) << r.keys.size() << " " << r.keys.back().first;
        EXPECT_EQ(text(ew), r.typed);
    }
}

TEST_F(GuiKeys, AnAcceleratorSelectsItsObjectInsteadOfKeyPress) {
    int other = make(GC_FORM, 1, u"G");
    int e = make(GC_EDIT, form);
    int item = make(8, form);          // a MenuItem: no window of its own
    int elsewhere = make(8, other);
    gui_other_store(item, 278, ints({'F', 2}));
    gui_other_store(elsewhere, 278, ints({'G', 2}));
    window(form);
    window(other);
    SetFocus(window(e));
    raised.clear();
    with(VK_CONTROL, 'F');
    EXPECT_EQ(events(item), (rows{{WE_SELECT}}));
    EXPECT_EQ(events(e, WE_KEYPRESS), rows{}) << "the accelerator took the key";
    raised.clear();
    with(VK_SHIFT, 'F', u'F');   // another shift state
    with(VK_CONTROL, 'G');       // another form's accelerator
    EXPECT_EQ(events(item), rows{});
    EXPECT_EQ(events(elsewhere), rows{});
    EXPECT_EQ(events(e, WE_KEYPRESS), (rows{{WE_KEYPRESS, 0, u'F', 'F', 1}, {WE_KEYPRESS, 0, 0, 'G', 2}}));
    // keys that are only modifiers never match
    gui_other_store(item, 278, ints({VK_SHIFT, 0}));
    EXPECT_FALSE(accelerator_select(window(form), VK_SHIFT, 0));
    gui_other_store(item, 278, ints({0x91, 0}));
    EXPECT_FALSE(accelerator_select(window(form), 0x91, 0));
}

TEST_F(GuiKeys, DialogKeysMoveTheFocusPressButtonsAndNameMnemonics) {
    int e = make(GC_EDIT, form);
    int label = make(GC_LABEL, form, u"&Name");
    int r1 = make(GC_BUTTON, form, u"One", u"Radio");
    int r2 = make(GC_BUTTON, form, u"Two", u"Radio");
    int hidden = make(GC_BUTTON, form, u"Hidden");
    give(hidden, PX_VISIBLE, int_scalar_from_i64(0));
    int ok = make(GC_BUTTON, form, u"&OK");
    int cancel = make(GC_BUTTON, form, u"Cancel");
    give(cancel, PX_CANCEL, int_scalar_from_i64(1));
    window(form);
    for (int n : {e, label, r1, r2, hidden, ok, cancel}) window(n);
    struct fv {
        int object;
        bool can;
    };
    for (fv f : {fv{e, true}, fv{label, false}, fv{r1, true}, fv{hidden, false}, fv{0, false}})
        EXPECT_EQ(object_enabled_visible(f.object, false), f.can) << f.object;
    EXPECT_EQ(container_cancel_button(e), cancel);
    EXPECT_EQ(container_default_button(e), 0);

    struct step {
        int from, vk, modifier;
        char16_t ch;
        int focus;
        rows selected;  // Select events, in order of the objects r2, ok, cancel
    };
    const step steps[] = {
        {e, VK_RIGHT, 0, 0, e, {}},                 // an Edit keeps its arrows
        {r1, VK_DOWN, 0, 0, r2, {{WE_SELECT}}},     // a Radio Button reached by an arrow is pressed
        {r2, VK_UP, 0, 0, r1, {}},
        {r2, VK_RIGHT, 0, 0, ok, {}},               // the hidden button is passed over
        {cancel, VK_RIGHT, 0, 0, e, {}},            // round to the first object
        {e, VK_LEFT, VK_CONTROL, 0, e, {}},
        {e, VK_TAB, VK_CONTROL, 0, r1, {}},         // Ctrl+Tab moves on without pressing
        {r1, VK_TAB, VK_CONTROL, 0, r2, {}},
        {r1, 'O', 0, u'o', ok, {{WE_SELECT}}},      // a letter on a button is a mnemonic
        {e, 'O', 0, u'o', e, {}},                   // an Edit types it
        {ok, 'N', 0, u'n', r1, {}},                 // the label passes the focus on
        {e, VK_ESCAPE, 0, 0, e, {{WE_SELECT}}},     // Escape presses the Cancel button
    };
    int i = 0;
    for (const step& s : steps) {
        SetFocus(window(s.from));
        raised.clear();
        if (s.modifier) with(s.modifier, s.vk, s.ch);
        else key(s.vk, s.ch);
        int now = gui_wndproc_object(GetFocus());
        EXPECT_EQ(now, s.focus) << "step " << i;
        rows sel;
        for (int k : {r2, ok, cancel})
            for (auto& r : events(k, WE_SELECT)) sel.push_back(r);
        EXPECT_EQ(sel, s.selected) << "step " << i;
        i++;
    }
}

// The form's table: one entry per object, removal keeps the order, and the
// lookup passes over hidden and inactive objects to the forms they sit in.
TEST_F(GuiKeys, AcceleratorTableEntriesAndLookup) {
    int a = make(GC_BUTTON, form), b = make(GC_BUTTON, form), c = make(GC_BUTTON, form);
    HWND fw = window(form);
    for (int n : {a, b, c}) window(n);
    gui_other_store(a, 278, ints({'A', 2}));
    gui_other_store(b, 278, ints({'B', 2}));
    gui_other_store(c, 278, ints({'C', 2}));
    gui_other_store(a, 278, ints({'Z', 4}));   // again: one entry, the latest key
    const accelerator_table* t = accelerator_table_of(fw);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->capacity, 10);
    auto entry = [&](int i) { return std::vector<int>{t->entries[i].object, t->entries[i].key, t->entries[i].shift}; };
    EXPECT_EQ(entry(0), (std::vector<int>{a, 'Z', 4}));
    EXPECT_EQ(accelerator_lookup(fw, 'A', 2), 0);
    EXPECT_EQ(accelerator_lookup(fw, 'Z', 4), a);
    accelerator_remove(fw, a);
    EXPECT_EQ(entry(0), (std::vector<int>{b, 'B', 2}));
    EXPECT_EQ(entry(1), (std::vector<int>{c, 'C', 2}));
    EXPECT_EQ(entry(2), (std::vector<int>{0, 0, 0}));
    // the table grows by ten when full
    for (int i = 0; i < 9; i++) gui_other_store(make(GC_BUTTON, form), 278, ints({'0' + i, 0}));
    EXPECT_EQ(t = accelerator_table_of(fw), accelerator_table_of(fw));
    EXPECT_EQ(accelerator_table_of(fw)->capacity, 20);
    // a deleted object leaves the table
    gui_drop_record(c);
    EXPECT_EQ(accelerator_lookup(fw, 'C', 2), 0);

    // a hidden button is passed over; the key falls through to the forms
    // its form sits in
    give(b, PX_VISIBLE, ints({0}));
    EXPECT_EQ(accelerator_lookup(fw, 'B', 2), 0);
    int inner = make(GC_FORM, form, u"Inner");
    int d = make(GC_BUTTON, inner);
    HWND iw = window(inner);
    window(d);
    gui_other_store(d, 278, ints({'D', 1}));
    give(b, PX_VISIBLE, ints({1}));
    EXPECT_EQ(accelerator_lookup(iw, 'B', 2), b) << "found in the enclosing form";
    EXPECT_EQ(accelerator_lookup(iw, 'D', 1), d);
    EXPECT_EQ(accelerator_lookup(fw, 'D', 1), 0) << "the inner form's keys are its own";
    // an object inside an inactive sub-form is skipped; the search goes on
    int sub = make(GC_SUBFORM, form);
    int e = make(GC_BUTTON, sub);
    window(sub);
    window(e);
    gui_other_store(e, 278, ints({'E', 2}));
    int g = make(GC_BUTTON, form);
    window(g);
    gui_other_store(g, 278, ints({'E', 2}));   // the same key, later in the table
    EXPECT_EQ(accelerator_lookup(fw, 'E', 2), e);
    give(sub, PX_ACTIVE, ints({0}));
    EXPECT_EQ(accelerator_lookup(fw, 'E', 2), g);
}

}  // namespace

}  // namespace gui_keys_test
