// Stored colour schemes: record checks and kinds, the single background,
// index 149, the settings that choose the schemes, saving, hot keys and their
// preview.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../platform/dialogs/questions.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../session/colour_preview_keys.h"
#include "../../session/colour_sets.h"
#include "../../session/config_lookup.h"
#include "window_test_support.h"

namespace colour_schemes_test {

namespace {

struct rec {
    uint8_t index, kind, r, g, b;
};

std::vector<uint8_t> record(const std::vector<rec>& rs, long count = -1) {
    uint32_t n = count < 0 ? uint32_t(rs.size()) : uint32_t(count);
    std::vector<uint8_t> d = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    for (const rec& x : rs) d.insert(d.end(), {x.index, x.kind, x.r, x.g, x.b});
    return d;
}

void store(const std::u16string& name, const std::vector<uint8_t>& data) {
    settings_write_binary((u"Colours\\Schemes\\" + name + u"\\Data").c_str(), data.data(), data.size());
}

void store_hot_key(const std::u16string& name, uint32_t code) {
    uint8_t v[4] = {uint8_t(code), uint8_t(code >> 8), uint8_t(code >> 16), uint8_t(code >> 24)};
    settings_write_binary((u"Colours\\Schemes\\" + name + u"\\HotKey").c_str(), v, 4);
}

uint32_t fg(int set, int i) { return colour_set_fg(colour_set_of(set), i); }
uint32_t bg(int set, int i) { return colour_set_bg(colour_set_of(set), i); }

constexpr uint32_t RED = 0x0000FF, GREEN = 0x00FF00, BLUE = 0xFF0000;

struct ColourSchemes : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = test_support::make_temp_folder("colour_schemes");
        registry_set_folder(dir.c_str());
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\ColourTest", 1);
        settings_root_forget();
        config_lookup_install();
        questions_reset();
        colour_elements_reset();
        for (int s = 0; s < 3; s++) {
            colour_set* c = colour_set_of(s);
            memset(c, 0, sizeof *c);
            memset(c->bg, 255, sizeof c->bg);
        }
        colour_settings = colour_settings_state{};
        colour_settings.scheme_name[0] = colour_settings.session_scheme_name[0] = 0;
        scheme_hot_key_list_free();
    }
    void TearDown() override {
        scheme_hot_key_list_free();
        scheme_preview_services = {nullptr, nullptr, nullptr};
        colour_recolour_hook = nullptr;
        unsetenv("INIFILE");
        settings_root_forget();
        registry_set_folder(nullptr);
        questions_reset();
        (void)test_support::remove_temp_folder(dir);
    }
};

}  // namespace

// The size must be exactly 4 + 5n: two records in 14 bytes apply, a byte
// short shows the error and applies nothing, and a count whose 5n wraps in
// 32 bits onto the size is refused too.
TEST_F(ColourSchemes, RecordSizeDecidesWhetherASchemeApplies) {
    std::vector<uint8_t> good = record({{130, 0, 255, 0, 0}, {130, 1, 0, 255, 0}});
    ASSERT_EQ(good.size(), 14u);
    store(u"Good", good);
    std::vector<uint8_t> short_one = good;
    short_one.pop_back();
    store(u"Short", short_one);
    // 4 + 5 × 0x33333334 is 0x100000008: 8 once cut to 32 bits
    std::vector<uint8_t> wrapped = record({{130, 0, 9, 9, 9}}, 0x33333334);
    wrapped.resize(8);
    store(u"Wrapped", wrapped);

    colour_set* cur = colour_set_of(SET_CURRENT);
    EXPECT_EQ(scheme_load(u"Good", cur), 14u);
    EXPECT_EQ(fg(SET_CURRENT, 130), RED);
    EXPECT_EQ(bg(SET_CURRENT, 130), GREEN);
    EXPECT_TRUE(questions_transcript().empty());

    struct {
        const char16_t* name;
        bool message;
    } refused[] = {{u"Short", true}, {u"Wrapped", true}, {u"Missing", false}};
    for (const auto& c : refused) {
        questions_reset();
        EXPECT_EQ(scheme_load(c.name, cur), 0u);
        EXPECT_EQ(fg(SET_CURRENT, 130), RED) << std::string(c.name, c.name + 3);
        ASSERT_EQ(questions_transcript().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(questions_transcript()[0].text, u"There is an error with the selected scheme");
            EXPECT_EQ(questions_transcript()[0].caption, u"Tavrel APL-64 Colour Schemes");
        }
    }
}

// Bit 7 of the kind is ignored: 0x81 a background, 0x80 a foreground, 0x28 a
// bold foreground; 149 takes 137's colours after every load.
TEST_F(ColourSchemes, KindsAndTheCommentCopy) {
    store(u"K", record({{131, 0x81, 0, 0, 255}, {132, 0x80, 255, 0, 0}, {133, 0x28, 0, 255, 0},
                        {137, 0, 1, 2, 3}, {137, 1, 4, 5, 6}}));
    colour_set* cur = colour_set_of(SET_CURRENT);
    ASSERT_TRUE(scheme_load(u"K", cur));
    EXPECT_EQ(bg(SET_CURRENT, 131), BLUE);
    EXPECT_EQ(fg(SET_CURRENT, 131), 0u);
    EXPECT_EQ(fg(SET_CURRENT, 132), RED);
    EXPECT_EQ(cur->attr[132], 0);
    EXPECT_EQ(fg(SET_CURRENT, 133), GREEN);
    EXPECT_EQ(cur->attr[133], CK_BOLD);
    EXPECT_EQ(fg(SET_CURRENT, 149), 0x030201u);
    EXPECT_EQ(bg(SET_CURRENT, 149), 0x060504u);
    EXPECT_EQ(scheme_decode_kind(0x81), CK_BG);
    EXPECT_EQ(scheme_decode_kind(0x80), CK_FG);
    EXPECT_EQ(scheme_decode_kind(0x38), CK_FG | CK_BOLD | CK_ITALIC);
}

// With SingleBcol on a green code background reaches every syntax index but
// Searched Text's; with it off only 254 changes.
TEST_F(ColourSchemes, SingleBackground) {
    store(u"S", record({{150, 1, 1, 1, 1}, {254, 1, 0, 255, 0}}));
    for (int single : {1, 0}) {
        colour_settings.single_bcol = single;
        colour_set* cur = colour_set_of(SET_CURRENT);
        memset(cur->bg, 255, sizeof cur->bg);
        ASSERT_TRUE(scheme_load(u"S", cur));
        EXPECT_EQ(bg(SET_CURRENT, 254), GREEN);
        EXPECT_EQ(bg(SET_CURRENT, 150), 0x010101u);
        for (int i : {128, 129, 137, 147, 149})
            EXPECT_EQ(bg(SET_CURRENT, i), single ? GREEN : 0xFFFFFFu) << i << " single " << single;
        EXPECT_EQ(bg(SET_CURRENT, 250), 0xFFFFFFu);  // not a syntax index
    }
}

// Without "Colours\SchemeName" the scheme "Colours" is loaded; an empty
// session scheme name makes the session use the current scheme; a named
// session scheme and the print scheme go to their own sets.
TEST_F(ColourSchemes, SettingsChooseTheSchemes) {
    store(u"Colours", record({{135, 0, 255, 0, 0}}));
    store(u"Other", record({{135, 0, 0, 255, 0}}));
    store(u"Paper", record({{135, 0, 0, 0, 255}}));
    EXPECT_EQ(load_colour_settings(), 9u);
    EXPECT_EQ(fg(SET_CURRENT, 135), RED);
    EXPECT_EQ(fg(SET_SESSION, 135), RED);
    EXPECT_EQ(fg(SET_PRINT, 135), 0u);
    EXPECT_EQ(std::u16string(colour_settings.scheme_name), u"");

    settings_write_string(u"Colours\\SchemeName", u"Other");
    settings_write_string(u"Printing\\SchemeName", u"Paper");
    load_colour_settings();
    EXPECT_EQ(std::u16string(colour_settings.scheme_name), u"Other");
    EXPECT_EQ(std::u16string(colour_settings.session_scheme_name), u"Other");
    EXPECT_EQ(fg(SET_SESSION, 135), GREEN);
    EXPECT_EQ(fg(SET_PRINT, 135), BLUE);

    settings_write_string(u"Colours\\SessionSchemeName", u"Colours");
    settings_write_string(u"Colours\\Settings", u"5");
    load_colour_settings();
    EXPECT_EQ(fg(SET_CURRENT, 135), GREEN);
    EXPECT_EQ(fg(SET_SESSION, 135), RED);
    EXPECT_EQ(colour_settings.mask, 5);
}

// Saving writes 75 records of 5 bytes in table order, bit 7 cleared, and the
// scheme reads back into a set.
TEST_F(ColourSchemes, SaveWritesTheElementTable) {
    colour_elements[1].colour = RED;  // Error foreground
    colour_elements[1].kind |= CK_LOADED | CK_BOLD;
    colour_elements[2].colour = BLUE;  // Error background
    ASSERT_TRUE(scheme_save(0, u"Mine", 0));
    EXPECT_EQ(scheme_stored_size(u"Mine"), 379u);
    EXPECT_EQ(colour_elements[1].kind, CK_FG | CK_BOLD);
    colour_set* print = colour_set_of(SET_PRINT);
    colour_settings.single_bcol = 0;  // else the Background entry (black here) reaches 129
    ASSERT_EQ(scheme_load(u"Mine", print), 379u);
    EXPECT_EQ(fg(SET_PRINT, 129), RED);
    EXPECT_EQ(print->attr[129], CK_BOLD);
    EXPECT_EQ(bg(SET_PRINT, 129), BLUE);
}

// The list holds the schemes with a hot key ("_" names too); a key another
// scheme holds is taken only on Yes, which clears the other's.
TEST_F(ColourSchemes, HotKeysListAndClaim) {
    store(u"A", record({}));
    store(u"B", record({}));
    store(u"_hidden", record({}));
    store_hot_key(u"A", 0x0270);   // Ctrl+F1
    store_hot_key(u"_hidden", 0x0471);
    scheme_hot_key_list_build();
    const scheme_hot_key* l = scheme_hot_key_list();
    ASSERT_TRUE(l);
    EXPECT_EQ(std::u16string(l[0].name), u"A");
    EXPECT_EQ(std::u16string(l[1].name), u"_hidden");
    EXPECT_EQ(l[2].name, nullptr);
    EXPECT_EQ(scheme_hot_key_match(0x70, 2), scheme_hot_key_find(u"A"));
    EXPECT_EQ(scheme_hot_key_match(0x70, 3), nullptr);

    questions_script({IDNO});
    EXPECT_FALSE(scheme_hot_key_claim(0, u"B", 0x0270));
    EXPECT_EQ(questions_transcript()[0].text,
              u"The selected hotkey is already in use for ColorScheme A. Do you want to reset A's hotkey to nothing "
              u"and user the hotkey for B");
    questions_script({IDYES});
    EXPECT_TRUE(scheme_hot_key_claim(0, u"B", 0x0270));
    EXPECT_EQ(scheme_read_hot_key(u"A"), 0u);
    EXPECT_EQ(scheme_hot_key_find(u"A"), nullptr);
    // the scan-code byte counts in a claim: another scan code is another key
    EXPECT_TRUE(scheme_hot_key_claim(0, u"B", 0x00470471));
}

namespace {
int held_for = 0, dispatched = 0, mods_now = 0, recolours = 0;
uint32_t seen_during = 0;
}  // namespace

// Holding the key shows the scheme while messages are dispatched; on release
// the configured colours come back. An auto-repeat starts nothing.
TEST_F(ColourSchemes, HotKeyPreview) {
    store(u"Colours", record({{250, 0, 255, 0, 0}}));
    store(u"Peek", record({{250, 0, 0, 255, 0}}));
    store_hot_key(u"Peek", 0x0171);  // Shift+F2
    load_colour_settings();
    ASSERT_EQ(fg(SET_SESSION, 250), RED);
    held_for = 2, dispatched = 0, mods_now = 1, recolours = 0;
    scheme_preview_services.modifiers = [] { return mods_now; };
    scheme_preview_services.key_down = [](int) { return dispatched < held_for; };
    scheme_preview_services.dispatch_one = [] {
        seen_during = colour_set_fg(colour_set_of(SET_SESSION), 250);
        EXPECT_EQ(scheme_preview_depth(), 1);
        EXPECT_EQ(scheme_hot_key_preview(0x41, 0), 1);  // every key is taken meanwhile
        dispatched++;
        return true;
    };
    colour_recolour_hook = [](int) { recolours++; };

    EXPECT_EQ(scheme_hot_key_preview(0x71, 1u << 30), 0);  // a repeat
    EXPECT_EQ(dispatched, 0);
    EXPECT_EQ(scheme_hot_key_preview(0x71, 0), 1);
    EXPECT_EQ(dispatched, 2);
    EXPECT_EQ(seen_during, GREEN);
    EXPECT_EQ(fg(SET_SESSION, 250), RED);
    EXPECT_EQ(scheme_preview_depth(), 0);
    EXPECT_GE(recolours, 2);

    // a changed modifier ends it at once; another key is not taken
    held_for = 5, dispatched = 0;
    scheme_preview_services.dispatch_one = [] {
        mods_now = 3;
        dispatched++;
        return true;
    };
    EXPECT_EQ(scheme_hot_key_preview(0x71, 0), 1);
    EXPECT_EQ(dispatched, 1);
    mods_now = 1;
    EXPECT_EQ(scheme_hot_key_preview(0x72, 0), 0);

    // on a terminal the scheme shows until the next key, which goes on
    EXPECT_EQ(scheme_hot_key_terminal(0x71, 1, false), 1);
    EXPECT_EQ(fg(SET_SESSION, 250), GREEN);
    EXPECT_EQ(scheme_hot_key_terminal('a', 0, true), 0);
    EXPECT_EQ(fg(SET_SESSION, 250), RED);
}

// The session window on the layer: the held key shows the scheme to the
// messages dispatched meanwhile; its release puts the configured colours
// back, and a character of the key is not typed.
uint32_t seen_in_window = 0;
int typed = 0;
LRESULT pane(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (colour_preview_key(m, wp, lp)) return 0;
    if (m == WM_USER + 5) seen_in_window = colour_set_fg(colour_set_of(SET_SESSION), 250);
    if (m == WM_CHAR) typed++;
    return DefWindowProcW(w, m, wp, lp);
}

TEST_F(ColourSchemes, SessionWindowPreviewsWhileTheKeyIsHeld) {
    store(u"Colours", record({{250, 0, 255, 0, 0}}));
    store(u"Peek", record({{250, 0, 0, 255, 0}}));
    store_hot_key(u"Peek", 0x74);  // F5
    load_colour_settings();
    HWND w = window_test_support::parent_form(pane, u"PreviewPane");
    ASSERT_TRUE(w);
    SetFocus(w);
    colour_preview_install();
    platform_inject_key(0x74, true, u'x');
    PostMessageW(w, WM_USER + 5, 0, 0);
    platform_inject_key(0x74, false);
    window_test_support::pump();
    EXPECT_EQ(seen_in_window, GREEN);
    EXPECT_EQ(fg(SET_SESSION, 250), RED);
    EXPECT_EQ(scheme_preview_depth(), 0);
    EXPECT_EQ(typed, 0);
    platform_windows_reset();
}

}  // namespace colour_schemes_test
