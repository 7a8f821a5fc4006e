// The terminal's key decoder: bytes read from a terminal (CSI and SS3
// sequences with xterm modifiers, ESC-prefixed Alt, control bytes, UTF-8)
// become typed characters or keys with virtual-key numbers and modifiers.
#pragma once
#include <cstddef>
#include <cstdint>

// Virtual-key numbers the decoder produces.
enum : int {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
    VK_MENU = 0x12, VK_PAUSE = 0x13, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
    VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70, VK_F24 = 0x87, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB,
    VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0,
    VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
    // a terminal's bracketed paste begins and ends (no key of the keyboard)
    VK_PASTE_BEGIN = 0x1001, VK_PASTE_END = 0x1002,
    // a mouse button went down or up (xterm's SGR mouse reports)
    VK_MOUSE = 0x1003,
};

// Modifier bits as the key queue keeps them.
constexpr int KEYMOD_SHIFT = 1, KEYMOD_CTRL = 2, KEYMOD_ALT = 4;

struct key_event {
    bool is_char;  // a typed character (ch), else a key (vk with mods)
    uint32_t ch;
    int vk;
    int mods;
    // VK_MOUSE: button 1 to 5 (4 and 5 the wheel), down or up, and the
    // 0-based cell it was on
    int button;
    bool down;
    int row, col;
};

typedef void (*key_event_sink)(const key_event& e, void* context);

// Bytes of an unfinished sequence wait here for the rest; a sequence longer
// than this is dropped.
constexpr size_t KEY_DECODER_PENDING = 32;

struct key_decoder {
    uint8_t pending[KEY_DECODER_PENDING];
    size_t count;
    // The terminal was put in application cursor and keypad mode: ESC O
    // then starts the arrows, Home, End and the keypad's keys. Otherwise
    // ESC O is Alt+Shift+O before a key of its own, save F1 to F4, which
    // terminals send as ESC O P to S in either mode.
    bool application_mode;
    // The cell of the last motion report (no key: the pointer moved), and
    // whether one came since it was taken.
    int pointer_row, pointer_col;
    bool pointer_moved;
};

// Clears what waits; the terminal is taken to be in its normal key mode.
void key_decoder_reset(key_decoder* d);
// Decodes what it can; an unfinished sequence at the end is kept for the next
// call.
void key_decoder_feed(key_decoder* d, const uint8_t* bytes, size_t n, key_event_sink sink, void* context);
// The cell the pointer moved to since the last call; false when it did not move.
bool key_decoder_take_pointer(key_decoder* d, int* row, int* col);
// Whether bytes of an unfinished sequence wait.
bool key_decoder_waiting(const key_decoder* d);
// No more bytes came in time: a lone ESC is Escape, ESC with an unfinished
// sequence is Alt with its first key; a broken UTF-8 sequence is U+FFFD.
void key_decoder_flush(key_decoder* d, key_event_sink sink, void* context);
// The key of a plain ASCII character on the US layout: its virtual key and
// whether Shift makes it. False for characters that have no key.
bool ascii_key(uint32_t ch, int* vk, bool* shifted);
