// The three colour sets (current, session, print), the table of named colour
// elements through which schemes are edited, stored colour schemes and the
// colour settings; scheme hot keys that preview a scheme while held.
#pragma once
#include <cstddef>
#include <cstdint>

// Kind flags of an element entry and of a decoded scheme record.
constexpr uint8_t CK_BOLD = 0x08, CK_ITALIC = 0x10, CK_FG = 0x20, CK_BG = 0x40, CK_LOADED = 0x80;

struct colour_set {
    uint8_t fg[256][3];
    uint8_t bg[256][3];
    uint8_t attr[256];   // CK_BOLD, CK_ITALIC
    // Which entries a scheme gave (1 fg, 2 bg): the others keep the
    // terminal's own colours.
    uint8_t given[256];
};
enum { SET_CURRENT = 0, SET_SESSION = 1, SET_PRINT = 2 };
colour_set* colour_set_of(int which);
// Red | green << 8 | blue << 16 of an entry.
uint32_t colour_set_fg(const colour_set* s, int index);
uint32_t colour_set_bg(const colour_set* s, int index);

struct colour_element {
    const char16_t* name;  // null for an entry of no name
    uint8_t page;          // 0 Syntax, 1 Variables, 2 Session/Trace, 3 Status
    uint32_t map_colour;   // a colour value
    uint8_t index;
    uint8_t kind;          // CK_FG or CK_BG, bold, italic, CK_LOADED; 0 for no kind
    uint32_t colour;
};
constexpr int COLOUR_ELEMENTS = 75;
extern colour_element colour_elements[COLOUR_ELEMENTS];
// The element table as it is at start.
void colour_elements_reset();

// Process-wide colour settings.
struct colour_settings_state {
    char16_t scheme_name[256];
    char16_t session_scheme_name[256];
    int single_bcol = 1, show_idioms = 1;
    int mask = -1;  // "Colours\Settings": 1 editor, 2 session input, 4 tracer, 8 current input line only
    int preview_depth = 0;
};
extern colour_settings_state colour_settings;

uint8_t scheme_decode_kind(uint8_t kind);
// The record count when size is exactly 4 + 5n for the count it holds, else -1.
long scheme_record_count(const uint8_t* data, size_t size);
void scheme_apply_record(const uint8_t* data, colour_set* set);
// Loads the named scheme into a set: the record size applied, 0 when nothing was.
size_t scheme_load(const char16_t* name, colour_set* set);
// The stored record's size, 0 when the scheme has none.
size_t scheme_stored_size(const char16_t* name);
// Stores the element table under name and, when the claim allows, the hot key.
// owner is the asking window of the claim (0 none).
bool scheme_save(uintptr_t owner, const char16_t* name, uint32_t hot_key);
size_t load_colour_settings();
void session_scheme_load();
// Loads the print set from "Printing\SchemeName"; the name loaded (empty when none).
const char16_t* print_scheme_load();

// Every window of the window manager is recoloured (the terminal's repaint).
extern void (*colour_recolour_hook)(int mask);

// Scheme hot keys.
struct scheme_hot_key {
    char16_t* name;  // null ends the list
    uint32_t code;   // bits 0-7 key, 8-10 modifiers (1 Shift, 2 Ctrl, 4 Alt), 16-23 scan code
};
void scheme_hot_key_list_build();
void scheme_hot_key_list_free();
const scheme_hot_key* scheme_hot_key_list();
const scheme_hot_key* scheme_hot_key_find(const char16_t* name);
const scheme_hot_key* scheme_hot_key_match(int vk, int modifiers);
// Whether the hot key may be stored for name; asks before taking another scheme's key.
bool scheme_hot_key_claim(uintptr_t owner, const char16_t* name, uint32_t code);
void scheme_hot_key_store(const char16_t* name, uint32_t code);
uint32_t scheme_read_hot_key(const char16_t* name);
// Calls f for every stored scheme in the store's order; the count of calls.
int scheme_for_each(void (*f)(const char16_t* name, void* data), void* data);

// The key state the preview reads, and the dispatcher it runs while the key
// is held; the session's key handling installs them.
struct preview_services {
    int (*modifiers)();              // 1 Shift, 2 Ctrl, 4 Alt
    bool (*key_down)(int vk);
    bool (*dispatch_one)();          // false when nothing more will come
};
extern preview_services scheme_preview_services;
// 1 when the key was taken (flags as a key message's lParam: bit 30 repeat).
int scheme_hot_key_preview(int vk, uint32_t flags);
int scheme_preview_depth();
// The terminal's form of the preview: a hot key shows its scheme until the
// next key, which ends it (and is not taken). 1 when the key was taken.
int scheme_hot_key_terminal(int vk, int modifiers, bool is_char);
