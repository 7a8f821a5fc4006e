// The language bar's elements in the settings store: their order, defaults,
// old binary values rewritten, blanks, the renumbered rewrite and the
// balloon text.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "../../apl/dudav/src/config.h"
#include "../../appmain/app_main.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../session/langbar_store.h"
#include "../../session/shortcuts.h"
#include "temp_root.h"

namespace langbar_store_test {

namespace {

struct LanguageBarStore : ::testing::Test {
    std::string dir;
    HKEY root = 0;
    std::u16string base;
    // INIFILE is set before the root is forgotten and asked for again, so the root is worked out
    // from the test's own key. The base ends in a backslash, ready for an element's name to be
    // appended.
    void SetUp() override {
        dir = test_support::make_temp_folder("langbar_store_test");
        registry_set_folder(dir.c_str());
        registry_set_read_only(false);
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\LangbarTest", 1);
        settings_root_forget();
        settings_root();
        base = registry_form_base(&root);
        base += u"\\LanguageBar\\Elements\\";
    }
    void TearDown() override {
        unsetenv("INIFILE");
        settings_root_forget();
        registry_set_folder(nullptr);
        // no character keys are left for the tests after this one
        config_value_fn saved = config_value_hook;
        // Every name but AltCharKeys gets a null. The hook must stay in place until
        // shortcut_load_user_chars has run, and only then is the saved one put back.
        config_value_hook = [](const char16_t* name) -> const char16_t* {
            return std::u16string(name) == u"AltCharKeys" ? u"0" : nullptr;
        };
        shortcut_load_user_chars();
        config_value_hook = saved;
        (void)test_support::remove_temp_folder(dir);
    }
    // Creates the key or opens an existing one; the caller has to close it.
    HKEY element(const std::u16string& name) {
        HKEY k = 0;
        EXPECT_EQ(RegCreateKeyExW(root, (base + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        return k;
    }
    // The size is in bytes and counts the closing null: a text of one character is (1 + 1) * 2 = 4
    // bytes.
    static void set(HKEY k, const char16_t* value, const std::u16string& text, DWORD type = REG_SZ) {
        RegSetValueExW(k, value, 0, type, reinterpret_cast<const uint8_t*>(text.c_str()), DWORD((text.size() + 1) * 2));
    }
    // Gives the names in enumeration order, or an empty list if the key cannot be opened.
    std::vector<std::u16string> subkeys() {
        std::vector<std::u16string> out;
        HKEY k = 0;
        if (RegOpenKeyExW(root, base.substr(0, base.size() - 1).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return out;
        char16_t name[256];
        for (DWORD i = 0;; i++) {
            // The call overwrites n with the length of the name it found, so the room must be set
            // again on each pass.
            DWORD n = 255;
            if (RegEnumKeyExW(k, i, name, &n) != ERROR_SUCCESS) break;
            out.emplace_back(name, n);
        }
        RegCloseKey(k);
        return out;
    }
};

TEST_F(LanguageBarStore, ElementsLoadInOrderWithTheirDefaults) {
    // The keys are made out of order, the one without a number first, so the list comes out right
    // only if the load sorts it.
    HKEY x = element(u"x");
    set(x, u"av char", u"⊂");
    RegCloseKey(x);
    HKEY b = element(u"10:b");
    set(b, u"av char", u"⍴");
    set(b, u"description", u"Shape");
    set(b, u"help text", std::u16string(u"one\0two\0", 9), REG_MULTI_SZ);
    RegCloseKey(b);
    HKEY a = element(u"2:a");
    set(a, u"av char", u"⍳");
    set(a, u"display", u"");
    RegCloseKey(a);
    HKEY rho = element(u"010:rho");
    set(rho, u"av char", u"⍴");
    RegCloseKey(rho);
    std::vector<langbar_element> list = langbar_load();
    ASSERT_EQ(list.size(), 4u);
    // Numbers are compared as numbers: as texts, 10:b would come before 2:a.
    EXPECT_EQ(list[0].name, u"2:a");
    EXPECT_EQ(list[3].name, u"x");   // no number: after every numbered one
    // 10:b and 010:rho share a number and keep the enumeration's order
    EXPECT_EQ(list[0].flags, LB_BLANK);
    // The empty display made this a blank despite its av char. Its width is one cell of 8 plus 4,
    // so 12.
    EXPECT_EQ(langbar_element_width(list[0], 8), 12);
    // The two elements numbered 10 may stand either way round, so they are picked out by name.
    const langbar_element* r = list[1].name == u"010:rho" ? &list[1] : &list[2];
    const langbar_element* s = list[1].name == u"10:b" ? &list[1] : &list[2];
    EXPECT_EQ(r->display, u"⍴");
    // With no description stored, the text is built from the name after the number and the symbol;
    // the display likewise falls back to the av char.
    EXPECT_EQ(r->description, u"rho (⍴)");
    EXPECT_EQ(langbar_element_width(*r, 8), 12);
    EXPECT_EQ(s->description, u"Shape");
    EXPECT_EQ(s->help_text, u"one\r\ntwo");
}

TEST_F(LanguageBarStore, OldBinaryValuesAreRewrittenAsTexts) {
    HKEY k = element(u"004:take");
    std::u16string up = u"↑";
    RegSetValueExW(k, u"av char", 0, REG_BINARY, reinterpret_cast<const uint8_t*>(up.c_str()), 4);
    // 5 + 1 + 6 + 1 characters and the literal's own null make 14 units, so 28 bytes are stored
    // below. The second null in a row ends the list of strings.
    std::u16string lines(u"first\0second\0", 14);
    RegSetValueExW(k, u"help text", 0, REG_BINARY, reinterpret_cast<const uint8_t*>(lines.data()), 28);
    // The first pass reads the binary values and the second what the first left behind; both must
    // give the same texts.
    for (int pass = 0; pass < 2; pass++) {
        std::vector<langbar_element> list = langbar_load();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].display, u"↑") << pass;
        EXPECT_EQ(list[0].help_text, u"first\r\nsecond") << pass;
    }
    DWORD type = 0, size = 0;
    // A null data pointer asks for the type and size alone.
    RegQueryValueExW(k, u"av char", nullptr, &type, nullptr, &size);
    EXPECT_EQ(type, REG_SZ);
    RegQueryValueExW(k, u"help text", nullptr, &type, nullptr, &size);
    EXPECT_EQ(type, REG_MULTI_SZ);
    RegCloseKey(k);
}

TEST_F(LanguageBarStore, SavingRenumbersByTwo) {
    for (const char16_t* n : {u"001:a", u"007:b", u"030:c"}) {
        HKEY k = element(n);
        set(k, u"av char", u"⌽");
        RegCloseKey(k);
    }
    std::vector<langbar_element> list = langbar_load();
    // Dropping b and putting a blank in front leaves blank, a, c, which the save numbers 2, 4 and
    // 6.
    list.erase(list.begin() + 1);
    list.insert(list.begin(), langbar_blank());
    ASSERT_TRUE(langbar_save(list));
    std::vector<std::u16string> keys = subkeys();
    // Exactly three keys also means that 001:a, 007:b and 030:c are gone.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], u"002:<blank>");
    EXPECT_EQ(keys[1], u"004:a");
    EXPECT_EQ(keys[2], u"006:c");
    std::vector<langbar_element> again = langbar_load();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].flags, LB_BLANK);   // the gap reads back as a gap
    EXPECT_EQ(again[2].display, u"⌽");
}

TEST_F(LanguageBarStore, BalloonTextNamesTheKeyAndStaysWithinItsBuffer) {
    langbar_element e{};
    e.apl_char[0] = u'⍴';
    e.help_text = u"Reshape";
    // the usual layout on Alt, then the user's own keys in its place
    shortcut_load_user_chars();
    EXPECT_EQ(langbar_tooltip_text(e), u"\r\nKeyboard: Alt+R\r\n\r\nReshape");
    // the character keys are read from a settings file
    std::string ini = dir + "/keys.ini";
    FILE* f = fopen(ini.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // 9076 is the decimal code of ⍴, U+2374.
    fputs("[KeyboardShortcuts\\chars]\n9076=0x352\n", f);   // ⍴ on Control+Shift+R
    fclose(f);
    // The order matters: the new path, then the forgotten root, then the reload that reads the
    // keys through it.
    setenv("INIFILE", ini.c_str(), 1);
    settings_root_forget();
    shortcut_load_user_chars();
    EXPECT_EQ(langbar_tooltip_text(e), u"\r\nKeyboard: Control+Shift+R\r\n\r\nReshape");
    e.apl_char[0] = u'⍳';
    // ⍳ is not in the file, so it has no key at all: the user's keys replace the usual layout as a
    // whole.
    EXPECT_EQ(langbar_tooltip_text(e), u"\r\nKeyboard: Not available on this layout\r\n\r\nReshape");
    e.help_text.assign(5000, u'x');
    // 1023 characters and a closing null fill a buffer of 1024.
    EXPECT_EQ(langbar_tooltip_text(e).size(), 1023u);
}

TEST(LanguageBarLayout, ElementsFlowInRowsAndTheKeyboardComesLast) {
    std::vector<langbar_element> list(14);
    for (langbar_element& e : list) e.display = u"⍴";
    list[1] = langbar_blank();
    std::vector<langbar_rect> out;
    langbar_rect keys{};
    // cells 8 by 16: elements 12 by 20 overlapping by one; the picture 20 by 10
    langbar_layout(list, 8, 16, langbar_rect{0, 0, 100, 50}, 20, 10, false, &out, &keys);
    // Elements start at 2 and step by 12 - 1 = 11, so number 5 spans 57 to 69. Number 6 would end
    // at 80, past the 76 where the keyboard's strip of 20 + 4 begins, and so it wraps. Rows step
    // by 20 - 1 = 19: the second ends at 41, and a third would end at 60, beyond the height of 50.
    struct row {
        size_t i;
        langbar_rect r;
    } table[] = {
        {0, {2, 2, 14, 22}}, {1, {13, 2, 25, 22}},   // a blank: one cell plus 4
        {5, {57, 2, 69, 22}},                         // the last one the row takes
        {6, {2, 21, 14, 41}},                          // the next row, one pixel up
        {11, {57, 21, 69, 41}},
        {12, {0, 0, 0, 0}},                            // no room for a third row
    };
    for (const row& r : table) {
        EXPECT_EQ(out[r.i].left, r.r.left) << r.i;
        EXPECT_EQ(out[r.i].top, r.r.top) << r.i;
        EXPECT_EQ(out[r.i].right, r.r.right) << r.i;
        EXPECT_EQ(out[r.i].bottom, r.r.bottom) << r.i;
    }
    // The picture's strip is 24 wide at the right edge, and the picture stands 2 inside it, at 78.
    EXPECT_EQ(keys.left, 100 - 24 + 2);
    EXPECT_EQ(keys.top, 2);
    // standing, the flow runs down the columns
    langbar_layout(list, 8, 16, langbar_rect{0, 0, 50, 100}, 20, 10, true, &out, &keys);
    EXPECT_EQ(out[1].left, 2);
    EXPECT_EQ(out[1].top, 21);
    EXPECT_EQ(keys.left, 2);
    // Standing, the strip lies at the bottom and is 10 + 4 = 14 high, so the picture's top is 88.
    EXPECT_EQ(keys.top, 100 - 14 + 2);
}

}  // namespace
}  // namespace langbar_store_test
