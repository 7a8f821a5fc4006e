// Keys from the terminal: the decoder's byte sequences, the key names and
// codes, redirected input codes, the key log record and the key queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../apl/dudav/src/keycodes.h"
#include "key_decoder.h"
#include "../../session/key_queue.h"
#include "../../apl/dudav/src/keychars.h"
#include "../../session/key_input.h"
#include "../../session/shortcuts.h"

namespace terminal_keys_test {

namespace {

// Events as text: "c:61" for a character, "k:26/2" for a key with modifiers.
void collect(const key_event& e, void* ctx) {
    auto* out = static_cast<std::vector<std::string>*>(ctx);
    char b[32];
    if (e.is_char) snprintf(b, sizeof b, "c:%x", e.ch);
    else snprintf(b, sizeof b, "k:%x/%d", e.vk, e.mods);
    out->push_back(b);
}

std::string decode(const std::string& bytes, bool flush = true, size_t chunk = 0, bool application = false) {
    key_decoder d;
    key_decoder_reset(&d);
    d.application_mode = application;
    std::vector<std::string> ev;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!chunk) chunk = bytes.size() ? bytes.size() : 1;
    for (size_t i = 0; i < bytes.size(); i += chunk)
        key_decoder_feed(&d, p + i, std::min(chunk, bytes.size() - i), collect, &ev);
    if (flush) key_decoder_flush(&d, collect, &ev);
    std::string s;
    for (auto& e : ev) s += (s.empty() ? "" : " ") + e;
    return s;
}

TEST(KeyDecoder, SequencesGiveKeysWithVirtualKeyNumbers) {
    struct { const char* bytes; const char* want; } cases[] = {
        {"a", "c:61"},
        {"\xe2\x8d\xb3", "c:2373"},            // ⍳ typed as it comes
        {"\xf0\x9f\x98\x80", "c:1f600"},
        {"\r", "k:d/0"},                       // Enter
        {"\x7f", "k:8/0"},                     // Backspace, both bytes
        {"\x08", "k:8/0"},
        {"\t", "k:9/0"},
        {"\x03", "k:43/2"},                    // Ctrl+C when it is not a signal
        {"\x01", "k:41/2"},
        {"\x1b[A", "k:26/0"},                  // Up
        {"\x1b[B", "k:28/0"},
        {"\x1b[1;5C", "k:27/2"},               // Ctrl+Right
        {"\x1b[1;2D", "k:25/1"},               // Shift+Left
        {"\x1b[1;3H", "k:24/4"},               // Alt+Home
        {"\x1b[3~", "k:2e/0"},                 // Delete
        {"\x1b[3;5~", "k:2e/2"},               // Ctrl+Delete
        {"\x1b[2~", "k:2d/0"},
        {"\x1b[5~", "k:21/0"},
        {"\x1b[6;2~", "k:22/1"},
        {"\x1b[15~", "k:74/0"},                // F5
        {"\x1b[15;2~", "k:74/1"},              // Shift+F5
        {"\x1b[24~", "k:7b/0"},                // F12
        {"\x1bOP", "k:70/0"},                  // F1 (SS3)
        {"\x1b[1;5P", "k:70/2"},
        {"\x1b[[A", "k:70/0"},                 // the Linux console's F1
        {"\x1b[Z", "k:9/1"},                   // Shift+Tab
        {"\x1b" "a", "k:41/4"},                // Alt+a
        {"\x1b" "A", "k:41/5"},                // Alt+Shift+a
        {"\x1b[", "k:db/4"},                   // Alt+[ when nothing follows
        {"\x1b" "1", "k:31/4"},
        {"\x1b\x1b[A", "k:26/4"},              // Alt+Up sent as ESC ESC [A
        {"\x1b\r", "k:d/4"},
        {"\x1b", "k:1b/0"},                    // a lone Escape
        {"\x1b\xe2\x8d\xb3", "c:2373"},        // Alt on a non-ASCII character types it
        {"\x1b[27;5;97~", "k:41/2"},           // modifyOtherKeys Ctrl+a
        {"\x1b[97;7u", "k:41/6"},              // Ctrl+Alt+a
        {"\x1b[57362u", "k:13/0"},             // Pause, as the extended-keys protocol sends it
        {"\x1b[57362;2u", "k:13/1"},           // Shift+Pause
        {"\x1b[57361u", "c:e011"},             // its neighbour is no key of ours
        {"\x1b[M", ""},                        // not a key: dropped
        {"\x1b[?1;2c", ""},                    // a terminal's answer: dropped
        {"\xff", "c:fffd"},
        {"\xe2\x8d", "c:fffd"},                // cut short
        {"\xe2(", "c:fffd c:28"},
        {"\xc0\x80", "c:fffd c:fffd"},         // overlong
    };
    for (auto& c : cases) EXPECT_EQ(decode(c.bytes), c.want) << "bytes of " << c.want;
}

// ESC O starts the cursor and keypad keys only in application mode, which
// the session never sets: otherwise it is Alt+Shift+O before the next key
// (F1 to F4 come as ESC O P to S in either mode).
TEST(KeyDecoder, EscapeOIsAKeypadKeyOnlyInApplicationMode) {
    struct { const char* bytes; const char* normal; const char* application; } cases[] = {
        {"\x1bOx", "k:4f/5 c:78", "c:38"},          // Alt+Shift+O then x, or keypad 8
        {"\x1bOA", "k:4f/5 c:41", "k:26/0"},        // or Up
        {"\x1bOH", "k:4f/5 c:48", "k:24/0"},        // or Home
        {"\x1bOM", "k:4f/5 c:4d", "k:d/0"},         // or keypad Enter
        {"\x1bO5x", "k:4f/5 c:35 c:78", ""},
        {"\x1bOP", "k:70/0", "k:70/0"},             // F1 either way
        {"\x1bO2S", "k:73/1", "k:73/1"},            // Shift+F4
        {"\x1bO", "k:4f/5", "k:4f/5"},              // nothing follows in time
    };
    for (auto& c : cases) {
        EXPECT_EQ(decode(c.bytes), c.normal) << "normal mode, " << c.bytes + 1;
        if (*c.application) EXPECT_EQ(decode(c.bytes, true, 0, true), c.application) << "application mode, " << c.bytes + 1;
        // typed, the key after ESC O comes in a read of its own
        EXPECT_EQ(decode(c.bytes, true, 2), c.normal) << "in pieces, " << c.bytes + 1;
    }
}

TEST(KeyDecoder, SequencesSplitAcrossReadsWaitForTheirRest) {
    std::string s = "x\x1b[1;5Cy\xe2\x8d\xb3\x1bOQ\x1b" "b";
    std::string whole = decode(s);
    EXPECT_EQ(whole, "c:78 k:27/2 c:79 c:2373 k:71/0 k:42/4");
    for (size_t chunk = 1; chunk < 5; chunk++) EXPECT_EQ(decode(s, true, chunk), whole) << chunk;
    // without the flush an unfinished sequence is held back, not guessed
    EXPECT_EQ(decode("a\x1b[1;", false), "c:61");
    EXPECT_EQ(decode("a\x1b", false), "c:61");
    key_decoder d;
    key_decoder_reset(&d);
    std::vector<std::string> ev;
    key_decoder_feed(&d, reinterpret_cast<const uint8_t*>("\x1b["), 2, collect, &ev);
    EXPECT_TRUE(key_decoder_waiting(&d));
    key_decoder_feed(&d, reinterpret_cast<const uint8_t*>("A"), 1, collect, &ev);
    EXPECT_FALSE(key_decoder_waiting(&d));
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0], "k:26/0");
}

TEST(KeyDecoder, AnEndlessSequenceIsDroppedNotKept) {
    std::string s = "\x1b[" + std::string(100, '1') + "A" + "z";
    EXPECT_EQ(decode(s, true, 7).substr(decode(s, true, 7).rfind(' ') + 1), "c:7a");
}

std::u32string name_of(int32_t code) { return key_name_of_code(code); }

TEST(KeyNames, NamesAndCodes) {
    struct { std::u32string name; int32_t code; int error; size_t end; } cases[] = {
        {U"ER", -4, 0, 2},  {U"Lc", -66, 0, 2},  {U"LC", -11, 0, 2},   {U"F12", -268, 0, 3},
        {U"M3", -515, 0, 2}, {U"- M3", -515, 0, 4}, {U"SF", -115, 0, 2}, {U"WI", -1, 0, 2},
        {U"0x1F", 31, 0, 4}, {U"65", 65, 0, 2},  {U"F300", -511, KEYNAME_TOO_LARGE, 4},
        {U"-x", 0, KEYNAME_BAD_MINUS, 1},
    };
    for (auto& c : cases) {
        size_t end = 99;
        int err = -1;
        int32_t code = key_code_from_name(c.name.data(), c.name.size(), &end, &err);
        EXPECT_EQ(err, c.error);
        if (!c.error || c.error == KEYNAME_TOO_LARGE) {
            EXPECT_EQ(code, c.code);
        }
        EXPECT_EQ(end, c.end);
    }
    size_t end;
    int err;
    key_code_from_name(U"QQ", 2, &end, &err);
    EXPECT_EQ(err, KEYNAME_UNKNOWN);
    EXPECT_EQ(name_of(-4), U"ER");
    EXPECT_EQ(name_of(-268), U"F12");
    EXPECT_EQ(name_of(-515), U"M3");
    EXPECT_EQ(name_of(-90), U"");
    EXPECT_EQ(name_of(65), U"A");
    EXPECT_EQ(name_of(-256), U"F0");
    // every mnemonic reads back as its code
    for (int32_t c = -1; c >= -115; c--) {
        std::u32string n = name_of(c);
        if (n.empty()) continue;
        EXPECT_EQ(key_code_from_name(n.data(), n.size(), &end, &err), c) << c;
        EXPECT_EQ(err, 0);
    }
    EXPECT_EQ(definition_value(U"M1")[0], U'\0');
}

TEST(KeyNames, RedirectedInputCodes) {
    // a, b, a line end and the end of input
    EXPECT_EQ(redirected_input_code('a'), 97);
    EXPECT_EQ(redirected_input_code('b'), 98);
    EXPECT_EQ(redirected_input_code('\n'), -4);
    EXPECT_EQ(redirected_input_code(0), 0);
    EXPECT_EQ(redirected_input_code(27), -7);   // Escape is EP
    EXPECT_EQ(redirected_input_code(' '), -26);
    EXPECT_EQ(redirected_input_code(1), INPUT_NO_CODE);  // other control characters are skipped
    EXPECT_EQ(redirected_input_code(0x2373), 0x2373);
}

TEST(KeyNames, KeyLogRecordIsBigEndianTimeAndCode) {
    uint8_t r[16];
    // 1601 + 12345678901234567 units
    key_log_record(12345678901234567ull + 3 * 10000000000000000ull, -4, r);
    auto word = [&](int i) { return uint32_t(r[i]) << 24 | uint32_t(r[i + 1]) << 16 | uint32_t(r[i + 2]) << 8 | r[i + 3]; };
    EXPECT_EQ(word(0), 4u);
    EXPECT_EQ(word(4), 234567890u);
    EXPECT_EQ(word(8), 1234567u * 100u);
    EXPECT_EQ(word(12), uint32_t(-4));
}

int beeps = 0;
void count_beep() { beeps++; }

struct KeyQueue : ::testing::Test {
    void SetUp() override {
        key_queue_count = 0;
        beeps = 0;
        session_beep_hook = count_beep;
    }
    void TearDown() override { key_queue_count = 0; }
};

TEST_F(KeyQueue, AFullQueueRefusesWithABeepAndNeverSplitsAPair) {
    for (int i = 0; i < KEY_QUEUE_SIZE - 1; i++) ASSERT_EQ(session_queue_key(-4), 1);
    // one place left: neither the marker nor its character goes in
    EXPECT_EQ(session_queue_char('a'), 0);
    EXPECT_EQ(session_queue_vkey(VK_F1 + 4, KEYMOD_SHIFT), 0);
    EXPECT_EQ(key_queue_count, KEY_QUEUE_SIZE - 1);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(session_queue_key(-4), 1);
    EXPECT_EQ(session_queue_key(-4), 0);
    EXPECT_EQ(key_queue_count, KEY_QUEUE_SIZE);
    EXPECT_EQ(beeps, 3);
}

TEST_F(KeyQueue, TerminalKeysBecomeEntries) {
    key_decoder d;
    key_decoder_reset(&d);
    const char* s = "a\x1b[15;2~\r\x1b" "b";
    key_decoder_feed(&d, reinterpret_cast<const uint8_t*>(s), strlen(s), terminal_key_sink, nullptr);
    std::vector<std::pair<int32_t, int32_t>> got;
    int32_t code, aux;
    while (key_queue_take(&code, &aux)) got.push_back({code, aux});
    std::vector<std::pair<int32_t, int32_t>> want = {
        {INPUT_CHAR_FOLLOWS, 0}, {'a', 0}, {1, -1}, {116, 0}, {VK_RETURN, 0}, {4, -1}, {'B', 0}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(session_queue_char('\r'), 0);
    EXPECT_EQ(key_queue_count, 0);
}

// A burst longer than the queue loses nothing: the keys that find no room
// wait, and come in their order as the reader takes the queued ones.
TEST_F(KeyQueue, ABurstLongerThanTheQueueComesWholeInOrder) {
    key_decoder d;
    key_decoder_reset(&d);
    std::string burst;
    for (int i = 0; i < 1000; i++) burst += char('a' + i % 26);
    burst += "\r";
    key_decoder_feed(&d, reinterpret_cast<const uint8_t*>(burst.data()), burst.size(), terminal_key_sink, nullptr);
    EXPECT_LE(key_queue_count, KEY_QUEUE_SIZE);
    std::string got;
    bool ended = false;
    int32_t code, aux;
    while (key_queue_take(&code, &aux)) {
        if (code == INPUT_CHAR_FOLLOWS && key_queue_take(&code, &aux)) got += char(code);
        else if (code == VK_RETURN) ended = true;
    }
    EXPECT_EQ(got, burst.substr(0, 1000));
    EXPECT_TRUE(ended);
    EXPECT_EQ(beeps, 0);
    // typed ahead and dropped: what waited goes too
    key_decoder_feed(&d, reinterpret_cast<const uint8_t*>(burst.data()), burst.size(), terminal_key_sink, nullptr);
    session_discard_typeahead();
    EXPECT_EQ(key_queue_count, 0);
    EXPECT_FALSE(key_queue_take(&code, &aux));
}

TEST_F(KeyQueue, DiscardKeepsWakeUpsAndReadersSkipEmptyEntries) {
    session_queue_key('a');
    session_queue_key(KEY_WAKE_EVENT);
    session_queue_key('b');
    EXPECT_EQ(key_queue_has_wakeup(), 1);
    session_discard_typeahead();
    ASSERT_EQ(key_queue_count, 1);
    EXPECT_EQ(key_queue[0].code, KEY_WAKE_EVENT);
    key_queue_count = 0;
    EXPECT_EQ(key_waiting(), -1);
    session_queue_key(0);
    session_queue_key(0);
    session_queue_key(-35);
    EXPECT_EQ(first_key_code(), -35);
    EXPECT_EQ(key_queue_count, 1);
}

std::vector<int32_t> codes_of(const char* bytes) {
    key_queue_count = 0;
    key_decoder d;
    key_decoder_reset(&d);
    key_decoder_feed(&d, reinterpret_cast<const uint8_t*>(bytes), strlen(bytes), terminal_key_sink, nullptr);
    key_decoder_flush(&d, terminal_key_sink, nullptr);
    std::vector<int32_t> out;
    int32_t c;
    while (session_next_input_code(&c)) out.push_back(c);
    return out;
}

TEST(Shortcuts, DefaultAndUserKeys) {
    EXPECT_EQ(lookup_shortcut(VK_LEFT, 0), -11);
    EXPECT_EQ(lookup_shortcut(VK_TAB, KEYMOD_CTRL), 0);  // not a navigation key
    EXPECT_EQ(shortcut_code_for_key(VK_TAB, KEYMOD_CTRL), -5);
    EXPECT_EQ(shortcut_code_for_key(VK_DELETE, KEYMOD_SHIFT), -21);
    shortcut_use_xcv = 0;
    EXPECT_EQ(shortcut_code_for_key('X', KEYMOD_CTRL), INPUT_NO_CODE);
    shortcut_use_xcv = 1;
    EXPECT_EQ(shortcut_code_for_key('X', KEYMOD_CTRL), -21);
    EXPECT_EQ(shortcut_code_for_key(VK_F1, KEYMOD_ALT), INPUT_NO_CODE);  // Alt+F1 has no function key
    EXPECT_EQ(shortcut_code_for_key(VK_F1, KEYMOD_ALT | KEYMOD_SHIFT), -317);
    EXPECT_EQ(shortcut_code_for_key(VK_F1 + 4, KEYMOD_SHIFT), -273);
    // a user key wins over another command's default key
    shortcut_set_user_key(-35, VK_UP, KEYMOD_CTRL | KEYMOD_SHIFT);
    shortcut_set_user_key(-34, VK_LEFT, 0);
    EXPECT_EQ(shortcut_code_for_key(VK_UP, KEYMOD_CTRL | KEYMOD_SHIFT), -35);
    EXPECT_EQ(shortcut_code_for_key(VK_LEFT, 0), -34);
    shortcut_set_user_key(-35, 0, 0);
    shortcut_set_user_key(-34, 0, 0);
    EXPECT_EQ(shortcut_code_for_key(VK_LEFT, 0), -11);
    ASSERT_NE(shortcut_row_by_name(u"BK"), nullptr);
    EXPECT_EQ(shortcut_row_by_name(u"BK")->code, -35);
    EXPECT_EQ(keyboard_shortcut_table[SHORTCUT_ROWS - 1].name, nullptr);
}

TEST(Shortcuts, TerminalBytesBecomeInputCodes) {
    session_beep_hook = [] {};
    std::vector<int32_t> want = {'a', -26, 0x2373, -4, -11, -69, -27, -25, -30, -273, INPUT_NO_CODE};
    EXPECT_EQ(codes_of("a \xe2\x8d\xb3\r\x1b[D\x1b[1;5C\x7f\x1b[3~\x1b[3;5~\x1b[15;2~\x1b" "a"), want);
    // an unfinished pair waits: the marker alone gives nothing yet
    key_queue_count = 0;
    session_queue_key(INPUT_CHAR_FOLLOWS);
    int32_t c;
    EXPECT_FALSE(session_next_input_code(&c));
    EXPECT_EQ(key_queue_count, 1);
    session_queue_key('q');
    ASSERT_TRUE(session_next_input_code(&c));
    EXPECT_EQ(c, 'q');
    key_queue_count = 0;
}

TEST(CommandChars, PrivateUseCharactersAreCommands) {
    struct { uint32_t ch; int32_t code; } cases[] = {
        {0xF800, -3}, {0xF70A, -266}, {0xF890, -106}, {0xF888, 0}, {0x41, 0}, {0, 0},
        {0xF820, -35}, {0xF81F, -34}, {0xF856, -89}, {0xF859, -92}, {0xF861, -112}, {0xF857, -107},
    };
    for (auto& c : cases) EXPECT_EQ(char_map_lookup(c.ch), c.code) << std::hex << c.ch;
    EXPECT_EQ(char_map_translate(0x41), 0x41);
    EXPECT_EQ(char_map_translate(0xF820), -35);
    // typed at the terminal, BK and FD arrive as commands
    std::vector<int32_t> want = {-35, -34};
    EXPECT_EQ(codes_of("\xef\xa0\xa0\xef\xa0\x9f"), want);
}

// Mouse reports as text: "m:button/down/row,col/mods", cells 0-based.
void collect_mouse(const key_event& e, void* ctx) {
    auto* out = static_cast<std::vector<std::string>*>(ctx);
    char b[48];
    if (!e.is_char && e.vk == VK_MOUSE) snprintf(b, sizeof b, "m:%d/%d/%d,%d/%d", e.button, e.down, e.row, e.col, e.mods);
    else snprintf(b, sizeof b, "%s:%x", e.is_char ? "c" : "k", e.is_char ? e.ch : unsigned(e.vk));
    out->push_back(b);
}

TEST(KeyDecoder, SgrMouseReportsGiveButtonsAndCells) {
    struct { const char* bytes; const char* want; } cases[] = {
        {"\x1b[<0;5;3M", "m:1/1/2,4/0"},      // left button down at column 5, row 3
        {"\x1b[<0;5;3m", "m:1/0/2,4/0"},      // and up
        {"\x1b[<2;1;1M", "m:3/1/0,0/0"},      // right button
        {"\x1b[<1;80;24M", "m:2/1/23,79/0"},  // middle button
        {"\x1b[<64;2;2M", "m:4/1/1,1/0"},     // the wheel: buttons 4 and 5
        {"\x1b[<65;2;2M", "m:5/1/1,1/0"},
        {"\x1b[<16;3;4M", "m:1/1/3,2/2"},     // with Ctrl
        {"\x1b[<32;3;4M", ""},                // motion with a button held: no key
        {"\x1b[<0;0;4M", ""},                 // no cell 0
        {"\x1b[<0;3M", ""},                   // a parameter missing
        {"\x1b[<0;5;3Mx", "m:1/1/2,4/0 c:78"},
    };
    for (const auto& c : cases) {
        key_decoder d;
        key_decoder_reset(&d);
        std::vector<std::string> ev;
        std::string bytes = c.bytes;
        // fed one byte at a time: a report split over reads still decodes
        for (size_t i = 0; i < bytes.size(); i++)
            key_decoder_feed(&d, reinterpret_cast<const uint8_t*>(bytes.data()) + i, 1, collect_mouse, &ev);
        key_decoder_flush(&d, collect_mouse, &ev);
        std::string s;
        for (auto& e : ev) s += (s.empty() ? "" : " ") + e;
        EXPECT_EQ(s, c.want) << c.bytes + 1;
    }
}

// A motion report is no key: the decoder keeps the cell the pointer moved
// to, the last of several, until it is taken once.
TEST(KeyDecoder, MotionReportsLeaveThePointersCell) {
    struct { const char* bytes; const char* keys; int cell; } cases[] = {
        {"\x1b[<35;7;2M", "", 106},                     // no button held
        {"\x1b[<32;3;4M\x1b[<35;9;5M", "", 408},         // the last move counts
        {"\x1b[<35;7;2M\x1b[<0;7;2M", "m:1/1/1,6/0", 106},  // a press after it is a key
        {"\x1b[<0;7;2M", "m:1/1/1,6/0", -1},             // a press alone moves nothing
    };
    for (const auto& c : cases) {
        key_decoder d;
        key_decoder_reset(&d);
        std::vector<std::string> ev;
        std::string bytes = c.bytes;
        key_decoder_feed(&d, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), collect_mouse, &ev);
        std::string s;
        for (auto& e : ev) s += (s.empty() ? "" : " ") + e;
        EXPECT_EQ(s, c.keys) << c.bytes + 1;
        int r = -1, col = -1;
        bool moved = key_decoder_take_pointer(&d, &r, &col);
        EXPECT_EQ(moved ? r * 100 + col : -1, c.cell) << c.bytes + 1;
        EXPECT_FALSE(key_decoder_take_pointer(&d, &r, &col)) << c.bytes + 1;
    }
}

TEST_F(KeyQueue, MouseKeysQueueTheirNamesAndCellsInOrder) {
    int r, c;
    while (key_queue_mouse_position(&r, &c)) {}
    key_event down = {false, 0, VK_MOUSE, 0, 1, true, 2, 4};
    key_event up = {false, 0, VK_MOUSE, 0, 3, false, 7, 9};
    terminal_key_sink(down, nullptr);
    terminal_key_sink(up, nullptr);
    // each a command: the marker, then the code
    std::vector<int32_t> got;
    int32_t code, aux;
    while (key_queue_take(&code, &aux)) got.push_back(code);
    std::vector<int32_t> want = {INPUT_TAKE_NEXT, -56, INPUT_TAKE_NEXT, -63};  // "D1", "U3"
    EXPECT_EQ(got, want);
    ASSERT_TRUE(key_queue_mouse_position(&r, &c));
    EXPECT_EQ(r * 100 + c, 204);
    ASSERT_TRUE(key_queue_mouse_position(&r, &c));
    EXPECT_EQ(r * 100 + c, 709);
    EXPECT_FALSE(key_queue_mouse_position(&r, &c));
}

}  // namespace

}  // namespace terminal_keys_test
