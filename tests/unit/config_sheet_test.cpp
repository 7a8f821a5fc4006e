// The Configuration dialog and the colour-scheme dialog as windows run by
// the form view: pages as sections, a refused value keeping the sheet open,
// OK writing what was typed, Cancel writing nothing, the print pages'
// range choice, the saved responses' column layout, and the scheme dialog's
// toggle, OK and Cancel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../../platform/comctl/lists_bars.h"
#include "../../platform/comctl/view_controls.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/dialogs/form_view.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/print_messages.h"
#include "../../gui/colour_button.h"
#include "../../session/colour_dialog.h"
#include "../../session/colour_sets.h"
#include "../../session/config_dialog.h"
#include "../../session/config_lookup.h"
#include "../../session/config_sheet.h"
#include "../../session/config_values.h"
#include "temp_root.h"

namespace config_sheet_test {

namespace {

// Each call of the reader runs the next step on the window shown, then
// answers that step's key.
std::vector<std::function<form_key(HWND)>> steps;
size_t step = 0;
int reader(HWND w, form_key* out) {
    if (step >= steps.size()) return 0;
    *out = steps[step++](w);
    return 1;
}

constexpr form_key ENTER{VK_RETURN, 0, false}, ESCAPE{VK_ESCAPE, 0, false};

// The page of the sheet that holds control id.
HWND page_with(HWND sheet, int id) {
    for (int i = 0;; i++) {
        HWND p = HWND(SendMessageW(sheet, PSM_INDEXTOHWND, WPARAM(i), 0));
        if (!p) return 0;
        if (GetDlgItem(p, id)) return p;
    }
}

void type(HWND page, int id, const char16_t* text) {
    SetDlgItemTextW(page, id, text);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(unsigned(id), 768u), LPARAM(GetDlgItem(page, id)));
}

std::u16string stored(const char16_t* path) {
    char16_t b[256];
    const char16_t* t = settings_read(path, b, 256);
    return t ? t : u"";
}

std::u16string window_text_of(HWND w) {
    int n = GetWindowTextLengthW(w);
    std::u16string t(size_t(n) + 1, 0);
    GetWindowTextW(w, t.data(), n + 1);
    t.resize(size_t(n));
    return t;
}

bool has_line(const std::vector<std::u16string>& lines, const std::u16string& part) {
    for (const std::u16string& l : lines)
        if (l.find(part) != std::u16string::npos) return true;
    return false;
}

struct ConfigSheet : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = test_support::make_temp_folder("config_sheet");
        registry_set_folder(dir.c_str());
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\SheetTest", 1);
        settings_root_forget();
        config_lookup_install();
        questions_reset();
        config_sheet_runner = config_sheet_run;
        config_remembered_page = 0;
        steps.clear();
        step = 0;
        form_view_set_reader(reader);
    }
    void TearDown() override {
        form_view_set_reader(nullptr);
        form_view_script_reset();
        unsetenv("INIFILE");
        settings_root_forget();
        registry_set_folder(nullptr);
        questions_reset();
        (void)test_support::remove_temp_folder(dir);
    }
};

}  // namespace

// TabStops typed as 0 is refused and the sheet stays; 8 then passes and is
// written; the pages show as sections with their titles.
TEST_F(ConfigSheet, RefusedValueKeepsTheSheetAndOkWrites) {
    HWND seen = 0;
    steps = {
        [&](HWND w) {
            seen = w;
            type(page_with(w, 204), 204, u"0");
            return ENTER;
        },
        [&](HWND w) {
            EXPECT_TRUE(IsWindowVisible(w));  // refused: still open
            type(page_with(w, 204), 204, u"8");
            return ENTER;
        },
    };
    EXPECT_EQ(configuration_dialog(0, 0, false), 1);
    ASSERT_TRUE(seen);
    EXPECT_FALSE(IsWindow(seen));
    ASSERT_GE(questions_transcript().size(), 1u);
    EXPECT_EQ(questions_transcript()[0].text,
              u"The value specified (0) for TabStops is not within the allowed range.\r\nThe permitted range is 1 to 32");
    EXPECT_EQ(stored(u"TabStops"), u"8");
    const std::vector<std::u16string>& lines = form_view_last_lines();
    EXPECT_TRUE(has_line(lines, u"== Tavrel APL-64 Configuration =="));
    EXPECT_TRUE(has_line(lines, u"-- Trace/Edit --"));
    EXPECT_TRUE(has_line(lines, u"⎕IO: 1"));  // a 199 label names the system variable
    EXPECT_TRUE(has_line(lines, u"  <OK> (Enter)  <Cancel> (Escape)"));
}

// In the ⎕IO field only 0 and 1 can be typed; a pasted 5 is refused on OK
// with the two-value message; a real field takes one decimal point.
TEST_F(ConfigSheet, NumberFieldsFilterWhatIsTyped) {
    steps = {
        [&](HWND w) {
            HWND p = page_with(w, 170);
            HWND io = GetDlgItem(p, 170);
            SetWindowTextW(io, u"");
            for (char16_t c : std::u16string(u"5a1")) SendMessageW(io, WM_CHAR, c, 0);
            EXPECT_EQ(window_text_of(io), u"1");
            type(p, 170, u"5");
            return ENTER;
        },
        [&](HWND) { return ESCAPE; },
    };
    EXPECT_EQ(configuration_dialog(0, 0, false), 0);
    ASSERT_EQ(questions_transcript().size(), 1u);
    EXPECT_EQ(questions_transcript()[0].text,
              u"The value specified (5) for default_io is not valid.\r\nThe permitted values are 0 and 1");
    steps = {[&](HWND w) {
        HWND p = page_with(w, 249);
        HWND left = GetDlgItem(p, 249);
        SetWindowTextW(left, u"");
        for (char16_t c : std::u16string(u"1.5.2")) SendMessageW(left, WM_CHAR, c, 0);
        EXPECT_EQ(window_text_of(left), u"1.52");
        return ESCAPE;
    }};
    step = 0;
    EXPECT_EQ(configuration_dialog(13, 0, false), 0);
    // Print Setup keeps its OK; the print dialogs print
    EXPECT_TRUE(has_line(form_view_last_lines(), u"  <OK> (Enter)  <Cancel> (Escape)"));
}

// The input tables' list holds the tables of the search path's folder that
// has the stored one; a double click on another line lists that folder's
// and takes its first table, which OK writes. Selecting the whole search
// path is ignored.
TEST_F(ConfigSheet, SearchPathLines) {
    std::string a = dir + "/a", b = dir + "/b";
    (void)!system(("mkdir -p " + a + " " + b + " && touch " + a + "/y.TIN " + b + "/x.TIN " + b + "/w.TIN").c_str());
    std::u16string path(a.begin(), a.end());
    path += u";";
    path += std::u16string(b.begin(), b.end());
    settings_write_string(u"aplkeys", path.c_str());
    settings_write_string(u"aplk", u"x.TIN");
    steps = {[&](HWND w) {
        HWND p = page_with(w, 163);
        HWND list = GetDlgItem(p, 161), edit = GetDlgItem(p, 163);
        EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(window_text_of(list), u"x.TIN");
        SendMessageW(edit, EM_SETSEL, 0, 0);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        DWORD from = 9, to = 9;
        SendMessageW(edit, EM_GETSEL, WPARAM(&from), LPARAM(&to));
        EXPECT_EQ(to, 0u);  // still the caret at the start
        SendMessageW(edit, WM_LBUTTONDBLCLK, 0, 0);
        EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 1);
        EXPECT_EQ(window_text_of(list), u"y.TIN");
        return ENTER;
    }};
    EXPECT_EQ(configuration_dialog(0, 0, false), 1);
    EXPECT_EQ(stored(u"aplk"), u"y.TIN");
}

// The saved-responses list keeps its column's width under SAVEDRESPONSES,
// however the sheet was left, and shows it so next time.
TEST_F(ConfigSheet, SavedResponsesKeepTheirColumnWidth) {
    int seen = -1;
    steps = {[&](HWND w) {
        HWND list = GetDlgItem(page_with(w, 520), 520);
        seen = int(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
        SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, 222);
        return ESCAPE;
    }};
    EXPECT_EQ(configuration_dialog(0, 0, false), 0);
    EXPECT_EQ(seen, 150);
    EXPECT_NE(stored(u"SAVEDRESPONSES\\ColumnsWidths"), u"");
    steps = {[&](HWND w) {
        seen = int(SendMessageW(GetDlgItem(page_with(w, 520), 520), LVM_GETCOLUMNWIDTH, 0, 0));
        return ESCAPE;
    }};
    step = 0;
    EXPECT_EQ(configuration_dialog(0, 0, false), 0);
    EXPECT_EQ(seen, 222);
}

// Cancel writes nothing and answers 0; a second opening while open answers 0.
TEST_F(ConfigSheet, CancelWritesNothing) {
    int nested = -1;
    steps = {[&](HWND w) {
        type(page_with(w, 204), 204, u"6");
        nested = configuration_dialog(0, 0, false);
        return ESCAPE;
    }};
    EXPECT_EQ(configuration_dialog(0, 0, false), 0);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(stored(u"TabStops"), u"");
    EXPECT_FALSE(configuration_dialog_open());
}

// The session's Print dialog without a selection: the selection choice is
// off and the session's range is checked; the Printer page comes first.
TEST_F(ConfigSheet, PrintDialogWithoutASelection) {
    settings_write_int(u"Printing\\PrintSelText", 1);
    HWND printer = 0;
    steps = {[&](HWND w) {
        printer = page_with(w, 272);
        EXPECT_EQ(SendMessageW(w, PSM_HWNDTOINDEX, WPARAM(printer), 0), 0);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(printer, 272)));
        EXPECT_EQ(IsDlgButtonChecked(printer, 271), unsigned(BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(printer, 272), unsigned(BST_UNCHECKED));
        return ENTER;
    }};
    EXPECT_EQ(configuration_dialog(12, 0, false), 1);
    EXPECT_TRUE(printer);
    EXPECT_TRUE(has_line(form_view_last_lines(), u"== Tavrel APL-64 Print =="));
    EXPECT_TRUE(has_line(form_view_last_lines(), u"  <Print> (Enter)  <Cancel> (Escape)"));
}

// The colour-scheme dialog: without anyone to answer it stays open until
// toggled again; Cancel puts the names back; OK stores the settings.
TEST_F(ConfigSheet, ColourSchemeDialogWindow) {
    form_view_set_reader(nullptr);
    load_colour_settings();
    EXPECT_TRUE(scheme_dialog_toggle());
    HWND d = scheme_dialog_window();
    ASSERT_TRUE(d);
    EXPECT_EQ(window_text_of(GetDlgItem(d, IDOK)), u"C&lose");
    // the element list holds the page's named elements, the first chosen
    LRESULT n = SendMessageW(GetDlgItem(d, 128), CB_GETCOUNT, 0, 0);
    EXPECT_EQ(n, 21);
    EXPECT_GE(scheme_dialog.current, 0);
    EXPECT_FALSE(scheme_dialog_toggle());
    EXPECT_FALSE(IsWindow(d));

    form_view_set_reader(reader);
    uint32_t before = 0;
    HWND palette = 0;
    steps = {[&](HWND w) {
        // the session input box off: its dependants go off with it
        CheckDlgButton(w, 1015, BST_UNCHECKED);
        SendMessageW(w, WM_COMMAND, MAKEWPARAM(1015u, 0u), LPARAM(GetDlgItem(w, 1015)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, 1016)));
        EXPECT_EQ(window_text_of(GetDlgItem(w, IDOK)), u"&OK");
        // Down on the tabs shows the next page and its elements
        SetFocus(GetDlgItem(w, 2000));
        return form_key{VK_DOWN, 0, false};
    },
    [&](HWND w) {
        EXPECT_EQ(SendMessageW(GetDlgItem(w, 128), CB_GETCOUNT, 0, 0), 7);
        EXPECT_TRUE(has_line(form_view_lines(w), u"> Page: [Variables]"));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, 1011)));  // the syntax page's boxes go
        // Space on the foreground button drops the palette
        before = colour_elements[scheme_dialog.current].colour;
        SetFocus(GetDlgItem(w, 32));
        return form_key{VK_SPACE, 0, false};
    },
    [&](HWND p) {
        palette = p;
        return form_key{VK_RIGHT, 0, false};
    },
    [&](HWND) { return ENTER; },
    [&](HWND w) {
        EXPECT_NE(palette, w);
        uint32_t now = colour_elements[scheme_dialog.current].colour;
        EXPECT_NE(now, before);
        EXPECT_EQ(colour_button_colour(GetDlgItem(w, 32)), now);
        // the button keeps the focus: Enter there would drop the palette again
        EXPECT_EQ(GetFocus(), GetDlgItem(w, 32));
        SetFocus(GetDlgItem(w, IDOK));
        return ENTER;
    }};
    scheme_dialog_toggle();
    EXPECT_FALSE(scheme_dialog_window());
    EXPECT_EQ(stored(u"Colours\\Settings"), u"13");
}

}  // namespace config_sheet_test

namespace config_sheet_test {

namespace {

// How many pixels of a control's client, printed alone, have colour c; the
// top left pixel's colour through corner.
int pixels_of(HWND control, COLORREF c, COLORREF* corner) {
    RECT r;
    GetClientRect(control, &r);
    HDC screen = GetDC(0);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bits = CreateCompatibleBitmap(screen, r.right, r.bottom);
    ReleaseDC(0, screen);
    HGDIOBJ old = SelectObject(dc, bits);
    SendMessageW(control, WM_PRINTCLIENT, WPARAM(dc), PRF_CLIENT);
    int n = 0;
    for (int y = 0; y < r.bottom; y++)
        for (int x = 0; x < r.right; x++) n += GetPixel(dc, x, y) == c;
    *corner = GetPixel(dc, 0, 0);
    SelectObject(dc, old);
    DeleteObject(bits);
    DeleteDC(dc);
    return n;
}

}  // namespace

// A field its check box disables is drawn grey on the button face; enabled
// again it is drawn as a window.
TEST_F(ConfigSheet, DisabledFieldsAreGrey) {
    steps = {[&](HWND w) -> form_key {
        HWND p = page_with(w, 803);
        HWND url = GetDlgItem(p, 803);
        CheckDlgButton(p, 802, BST_UNCHECKED);
        SendMessageW(p, WM_COMMAND, MAKEWPARAM(802u, 0u), LPARAM(GetDlgItem(p, 802)));
        EXPECT_FALSE(IsWindowEnabled(url));
        SetWindowTextW(url, u"WWWWWWWW");
        COLORREF corner = 0;
        COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
        EXPECT_GT(pixels_of(url, shadow, &corner), 0);
        EXPECT_EQ(corner, GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(pixels_of(url, GetSysColor(COLOR_WINDOWTEXT), &corner), 0);
        EnableWindow(url, 1);
        EXPECT_EQ(pixels_of(url, shadow, &corner), 0);
        EXPECT_EQ(corner, GetSysColor(COLOR_WINDOW));
        return ESCAPE;
    }};
    EXPECT_EQ(configuration_dialog(0, 0, false), 0);
}

}  // namespace config_sheet_test
