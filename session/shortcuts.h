// Keyboard shortcuts: the table of command codes with their names and
// default keys, the user's own keys, and the lookup of a key combination.
#pragma once
#include <cstddef>
#include <cstdint>

struct shortcut_row {
    const char16_t* name;  // two-letter mnemonic, empty for none; null ends the table
    int32_t code;
    const char16_t* description;
    uint32_t default_key, default_mods;  // modifiers: 1 Shift, 2 Ctrl, 4 Alt
    uint32_t flags;
    uint32_t user_key, user_mods;
};

constexpr uint32_t SHORTCUT_USER = 0x1, SHORTCUT_HIDDEN = 0x2, SHORTCUT_XCV = 0x4, SHORTCUT_MARKED = 0x8,
                   SHORTCUT_NAVIGATION = 0x10;
constexpr size_t SHORTCUT_ROWS = 216;
extern shortcut_row keyboard_shortcut_table[SHORTCUT_ROWS];
// "KeyboardShortcuts\UseXCV": Ctrl+X, C and V count only while it is on.
extern int shortcut_use_xcv;

// The command of a key combination: the user key first, then the default
// key; -87024 when none.
int32_t shortcut_code_for_key(uint32_t key, uint32_t mods);
// The code of a navigation key (flag 0x10), else 0.
int32_t lookup_shortcut(uint32_t key, uint32_t mods);
const shortcut_row* shortcut_find_default_key(uint32_t key, uint32_t mods);
// Gives every user-definable row of the code the key (0 takes it away).
void shortcut_set_user_key(int32_t code, uint32_t key, uint32_t mods);
// Reads the user keys of the settings store ("KeyboardShortcuts\keys").
void shortcut_load_user_keys();
const shortcut_row* shortcut_row_by_name(const char16_t* name);
// Whether the keyboard cannot type APL characters (always so on a
// terminal): the user's character keys apply then.
extern int apl_keyboard_missing;
// Reads the user's character keys ("KeyboardShortcuts\chars": value name
// the character, decimal or 0x-hexadecimal; data byte 0 the key, byte 1 the
// modifiers).
void shortcut_load_user_chars();
// The key that types a character, as modifiers << 8 | virtual key, from the
// user's character keys whatever the keyboard; 0xFFFF when none. (A terminal
// has no layout of its own to ask first.)
uint32_t shortcut_key_for_char(uint32_t ch);
// The character a key combination types, or 0.
uint32_t shortcut_char_for_key(uint32_t key, uint32_t mods);
