// Help for a word: its kind (glyph, system name, keyword, system command,
// user command), the help page it names, and the external help address for
// words the help does not know.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t HELP_SYMBOL = 0x10000000, HELP_SYS_FUNCTION = 0x20000000, HELP_SYS_VARIABLE = 0x40000000,
                   HELP_SYS_NILADIC = 0x80000000, HELP_SYS_OPERATOR = 0x400000, HELP_KEYWORD = 0x8000000,
                   HELP_COMMAND = 0x100000, HELP_USER_COMMAND = 0x800000, HELP_GUI_CLASS = 0x1000000,
                   HELP_GUI_PROPERTY = 0x2000000, HELP_GUI_EVENT = 0x4000000, HELP_GUI_METHOD = 0x200000;

// The kind of a word (0 when unknown), with its code (the glyph, the name's
// or keyword's number).
uint32_t help_classify(const char32_t* word, size_t n, uint32_t* code);
// The page of a known word, e.g. "Language/Symbols/Rho": false when none.
bool help_topic(const char32_t* word, size_t n, char16_t* out, size_t capacity);
// The external address: only the first "%s" of the template becomes the
// word; every other character, "%" included, stays as it is. False when the
// result would not fit.
bool external_help_address(const char16_t* templ, const char32_t* word, size_t n, char16_t* out, size_t capacity);
// Looks the word up and shows its page of the help file; a word the help
// does not know, starting with a letter, opens "ExternalHelpURL" (unless
// "UseExternalHelp" is 0). 0, or the kind when no help file serves it.
uint32_t help_for_word(const char32_t* word, size_t n);
// The path of help file n (0-3 and 5 "tavrel.chm", 4 "dialogs.chm") in the
// help folder ("TAVRELHELPDIR", else "TAVREL", the installation folder).
bool help_file_path(int file, char16_t* out, size_t capacity);
// The viewer call behind every page: kind 1 a topic path, 8 a text pop-up
// (value the string id) of the file's "dialogs.txt", 11 the file with value
// as topic data, 2 nothing; the viewer's window, 0 when nothing was shown.
uintptr_t show_help(unsigned kind, const char16_t* path, uintptr_t value);
// Opens "ExternalHelpURL" with the word (see help_for_word).
void external_help(const char32_t* word, size_t n);
// Opens the file named by "UserCommands\<name>\Help": a bare file name lies
// in the help folder, a value holding a folder is a path of its own.
void user_command_help(const char32_t* name, size_t n);
// The help menu's fixed pages: n 0-3 and 5; anything else does nothing.
void help_menu_page(int n);
// A dialog control's text pop-up from "dialogs.chm"; always 1.
int context_help(int control_id);
// The path help_for_word would show for the text (at most 1024 units), or
// "" when it would show none; valid until the next call.
const char16_t* help_topic_only(const char32_t* text, size_t n);
// Opens the help address of the running thread's last error; nothing when
// its message has none or the address passes the limit.
constexpr size_t DMX_HELP_ADDRESS_UNITS = 260;
void open_dmx_help();
// The word under the session's caret, looked up (F1); with no word there,
// the help of the last error.
void session_help_at_caret();
