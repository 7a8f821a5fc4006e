// The editor's class selector: its class, its window at the mouse pointer
// owned by the editor, the workspace tree that fills it, and what closes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../gui/window_classes.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/dialogs/form_view.h"
#include "../../platform/windows/window_extras.h"
#include "../../session/class_selector.h"
#include "explorer_test_support.h"

namespace class_selector_test {

namespace {

struct seen_window {
    HWND w = 0, owner = 0, host = 0, focus = 0;
    RECT window{}, client{}, host_rect{};
    uint32_t style = 0, ex_style = 0;
    std::vector<std::u16string> roots, lines;
};
seen_window seen;
int shown = 0;
HWND rival = 0;   // a window that takes the activation away

void look(HWND w) {
    shown++;
    seen = seen_window{};
    seen.w = w;
    seen.owner = GetWindow(w, GW_OWNER);
    GetWindowRect(w, &seen.window);
    GetClientRect(w, &seen.client);
    seen.style = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
    seen.ex_style = uint32_t(GetWindowLongPtrW(w, GWL_EXSTYLE));
    seen.host = GetDlgItem(w, CLASS_SELECTOR_TREE_ID);
    GetWindowRect(seen.host, &seen.host_rect);
    seen.focus = GetFocus();
    if (wstree_data* d = wstree_of(seen.host))
        for (HTREEITEM i = tree_first_child(d->tree, 0); i; i = tree_next_sibling(d->tree, i))
            seen.roots.push_back(tree_item_text(d->tree, i));
    seen.lines = form_view_lines(w);
}

LRESULT plain(HWND w, unsigned msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, msg, wp, lp); }

HWND owner_form() { return window_test_support::parent_form(plain, u"ClassSelectorOwner"); }

// The next scripted key left unread, or 0.
char16_t key_left() {
    form_key k{0, 0, false};
    if (!form_view_read_key(0, &k)) return 0;
    return k.ch ? k.ch : char16_t(k.vk);
}

struct ClassSelector : ::testing::Test {
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        form_view_script_reset();
        shown = 0;
        rival = 0;
        class_selector_shown_hook = look;
    }
    void TearDown() override {
        class_selector_shown_hook = nullptr;
        form_view_script_reset();
        platform_windows_reset();
    }
};

}  // namespace

TEST_F(ClassSelector, OpensAtThePointerOwnedByTheEditorWithTheWorkspaceTree) {
    explorer_test_support::make_space(u"Shapes");
    HWND owner = owner_form();
    SetCursorPos(120, 80);
    int classes = registered_class_count();
    form_view_script(u"x");
    class_selector_show(owner);
    ASSERT_EQ(shown, 1);
    // registered once, with its class styles, and listed for the exit
    WNDCLASSW wc{};
    ASSERT_TRUE(GetClassInfoW(program_instance(), u"TavrelClassSelector", &wc));
    EXPECT_EQ(wc.style, uint32_t(CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS));
    int listed = registered_class_count();   // with the tree host's class
    EXPECT_GE(listed, classes + 1);
    form_view_script(u"x");
    class_selector_show(owner);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(registered_class_count(), listed);
    // 200 by 200 at the pointer, overlapped, owned by the editor
    EXPECT_EQ(seen.owner, owner);
    EXPECT_EQ(seen.window.left, 120);
    EXPECT_EQ(seen.window.top, 80);
    EXPECT_EQ(seen.window.right - seen.window.left, CLASS_SELECTOR_SIDE);
    EXPECT_EQ(seen.window.bottom - seen.window.top, CLASS_SELECTOR_SIDE);
    EXPECT_EQ(seen.style & (WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN), uint32_t(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN));
    EXPECT_FALSE(seen.style & WS_CHILD);
    EXPECT_TRUE(seen.ex_style & WS_EX_NOPARENTNOTIFY);
    // the tree host fills the client area, has the focus and shows the workspace
    ASSERT_TRUE(seen.host);
    EXPECT_EQ(seen.host_rect.right - seen.host_rect.left, seen.client.right - seen.client.left);
    EXPECT_EQ(seen.host_rect.bottom - seen.host_rect.top, seen.client.bottom - seen.client.top);
    EXPECT_EQ(wstree_of(seen.host), nullptr);   // gone with the selector
    EXPECT_EQ(seen.roots, (std::vector<std::u16string>{u"#", u"\u2395SE"}));
    // a terminal shows its tree as rows
    ASSERT_GE(seen.lines.size(), 3u);
    EXPECT_EQ(seen.lines[1].substr(seen.lines[1].size() - 1), u"#");
    // each key closed its selector
    EXPECT_FALSE(IsWindow(seen.w));
    EXPECT_EQ(key_left(), 0);
}

// The workspace provider fills it on demand: # opens on its namespaces.
TEST_F(ClassSelector, TheTreeOpensOnTheWorkspacesNamespaces) {
    explorer_test_support::make_space(u"Shapes");
    class_selector_shown_hook = [](HWND w) {
        look(w);
        wstree_data* d = wstree_of(seen.host);
        ASSERT_TRUE(d);
        HTREEITEM root = tree_first_child(d->tree, 0);
        wstree_expand_item(seen.host, root, false);
        SendMessageW(d->tree, TVM_EXPAND, TVE_EXPAND, LPARAM(root));
        seen.lines = form_view_lines(w);
    };
    form_view_script(u"x");
    class_selector_show(owner_form());
    bool listed = false;
    for (const std::u16string& l : seen.lines) listed |= l.find(u"Shapes") != std::u16string::npos;
    EXPECT_TRUE(listed) << seen.lines.size();
}

TEST_F(ClassSelector, FocusIsInTheTreeAndAKeyThereClosesIt) {
    HWND owner = owner_form();
    class_selector_shown_hook = [](HWND w) {
        look(w);
        wstree_data* d = wstree_of(seen.host);
        ASSERT_TRUE(d);
        EXPECT_EQ(GetFocus(), d->tree);
        // a key the tree gets from anywhere (not only the terminal) closes it
        SendMessageW(d->tree, WM_KEYDOWN, VK_DOWN, 0);
    };
    form_view_script(u"yz");
    class_selector_show(owner);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(IsWindow(seen.w));
    // the key sent closed it: the terminal's keys were not read
    EXPECT_EQ(key_left(), u'y');
}

TEST_F(ClassSelector, LosingTheActivationClosesIt) {
    HWND owner = owner_form();
    rival = CreateWindowExW(0, u"ClassSelectorOwner", u"R", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
    class_selector_shown_hook = [](HWND w) {
        look(w);
        SetActiveWindow(w);
        SetActiveWindow(rival);
    };
    form_view_script(u"q");
    class_selector_show(owner);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(IsWindow(seen.w));
    EXPECT_EQ(key_left(), u'q');
}

// With nobody to answer (no terminal, no script) it closes at once rather than wait.
TEST_F(ClassSelector, WithNobodyToAnswerItClosesAtOnce) {
    class_selector_show(owner_form());
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(IsWindow(seen.w));
}

}  // namespace class_selector_test
