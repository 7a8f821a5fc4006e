// Help for a word: its kind (glyph, system name, keyword, system command,
// user command), the help page it names, and the external help address for
// words the help does not know.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t HELP_SYMBOL = 0x10000000, HELP_SYS_FUNCTION = 0x20000000, HELP_SYS_VARIABLE = 0x40000000,
                   HELP_SYS_NILADIC = 0x80000000, HELP_SYS_OPERATOR = 0x400000, HELP_KEYWORD = 0x8000000,
                   HELP_COMMAND = 0x100000, HELP_USER_COMMAND = 0x800000;

// The kind of a word (0 when unknown), with its code (the glyph, the name's
// or keyword's number).
uint32_t help_classify(const char32_t* word, size_t n, uint32_t* code);
// The page of a known word, e.g. "Language/Symbols/Rho": false when none.
bool help_topic(const char32_t* word, size_t n, char16_t* out, size_t capacity);
// The external address: only the first "%s" of the template becomes the
// word; every other character, "%" included, stays as it is. False when the
// result would not fit.
bool external_help_address(const char16_t* templ, const char32_t* word, size_t n, char16_t* out, size_t capacity);
// Looks the word up: a word the help does not know, starting with a letter,
// opens "ExternalHelpURL" (unless "UseExternalHelp" is 0). The kind.
uint32_t help_for_word(const char32_t* word, size_t n);
// The word under the session's caret, looked up (F1).
void session_help_at_caret();
