// The descriptor language of ⎕NA: parsing a descriptor text into items and
// the message an invalid one is reported with. Nothing here touches the heap.
#pragma once
#include <cstddef>
#include <cstdint>

// One parsed item: the result, an argument, or a member of a structure.
struct na_item {
    na_item* next;
    char16_t mark;       // 0, '0' or '#'
    char16_t type;       // A C D F I J P T U Z; 'p' PP, 'u' UTF, '{' structure, u'∇' callback
    char direction;      // 0, '<', '=' or '>'
    uint32_t width;      // bytes (bits for UTF); for a structure the sum of its members
    na_item* members;
    char array;          // '[' when a dimension was written
    uint32_t count;      // 0 for "[]"
};

constexpr int NA_MAX_CALLBACKS = 16;
constexpr int NA_MAX_NESTING = 64;
constexpr size_t NA_NAME_MAX = 512;

struct na_descriptor {
    na_item* result;
    na_item* args;
    unsigned arg_count;
    char16_t library[NA_NAME_MAX];
    size_t library_length;
    char function[NA_NAME_MAX];
    size_t function_length;   // the name looked up ('W' added for '*')
    size_t default_name_length;
    bool by_ordinal;
    uint32_t ordinal;
    bool async;
    bool plugin;
    bool wide;
    int callback_count;
    uint32_t callback_start[NA_MAX_CALLBACKS], callback_end[NA_MAX_CALLBACKS];
    unsigned extra_words;

    // failure: the APL error number, 0 when the parse succeeded
    uint32_t error;
    const char16_t* message;  // null: a plain error
    bool bare;                // the message stands without the excerpt
};

// Parses n characters of text (leading blanks already included). The items
// live in a pool that the next parse reuses.
bool na_parse_text(const char16_t* text, size_t n, na_descriptor* d);

// The whole message of a failed parse: "⎕NA errored at <excerpt> - <message>"
// or the bare message, at most 255 characters and NUL-terminated; false when
// there is none to give (a plain error).
bool na_error_text(const char16_t* text, size_t n, const na_descriptor* d, char16_t* out, size_t room);

// The form of callback item k of a parsed descriptor: its parenthesised
// text holds 1 to 16 plain P items (the integer form: *arity set) or <PP
// >PP (the plug-in form: *arity 0). Null when sound, else the message.
const char16_t* na_callback_form(const char16_t* text, size_t n, const na_descriptor* d, int k, unsigned* arity);

// The type code (0-15) of the marshalling tables for a type and width.
unsigned na_type_code(char16_t type, uint32_t width);
