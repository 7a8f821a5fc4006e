// Autocompletion: the name path being typed before the caret (brackets
// matched, # and ## resolved), the candidates that extend it (system names,
// keywords, system commands, names of the current namespace, the extra
// list), and the I-beams that give both to APL code.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t COMPLETION_LINE_MAX = 2048;
constexpr size_t COMPLETION_CANDIDATE_MAX = 255;

// Context flags.
constexpr uint32_t CF_NAMES = 0x1, CF_FILES = 0x2, CF_FOLDERS = 0x4, CF_ALL_FILES = 0x2000, CF_WS_FOLDERS = 0x8, CF_COMMANDS = 0x40, CF_KEYWORDS = 0x80, CF_SESSION = 0x100, CF_EDITOR = 0x200, CF_TRACER = 0x400, CF_EXTRA = 0x1000;

// The name path at the cursor of text[0..n): true with the shorter prefix in
// out (out_n characters, out has COMPLETION_LINE_MAX + 1 cells), false when
// the text has nothing shorter (too long, a bracket that does not match, an
// empty result).
bool completion_prefix_extract(const char32_t* text, size_t n, size_t cursor, char32_t* out, size_t* out_n);

// A candidate: its text and length. While a workspace folder is offered,
// completion_candidate_number holds 100 plus its place in the search path
// (accepting it types the folder quoted); 0 for every other candidate.
extern int completion_candidate_number;
typedef void (*completion_sink)(const char32_t* text, size_t n, void* context);
// Offers every candidate that extends the prefix; the number offered. The
// number of typed characters a candidate replaces goes to *replaced. File
// names (flags 0x2, 0x4) complete the word before the caret, `word`, when
// given (else the prefix).
size_t completion_candidates(const char32_t* prefix, size_t n, uint32_t flags, completion_sink sink, void* context,
                             size_t* replaced, const char32_t* word = nullptr, size_t word_n = 0);

// The names of the current namespace's GUI object, list by list (0 its
// properties, 1 its events, 2 its methods, 3 the classes it may own), each
// handed to fn; false when the namespace carries no object. The GUI object
// model fills it.
typedef void (*completion_name_fn)(const char16_t* name, void* context);
extern bool (*completion_gui_names_hook)(int list, completion_name_fn fn, void* context);
// The .NET bridge's type and namespace names that continue the typed text
// (its part after the last dot); false when no bridge is loaded.
extern bool (*completion_net_names_hook)(const char32_t* text, size_t n, completion_name_fn fn, void* context);

// The tracer's text for completion there: the line being edited in the
// trace window, else its first line, copied to out (at most cap
// characters); its length, or -1 when no trace window is open. The session
// fills it.
extern long (*completion_tracer_text_hook)(char32_t* out, size_t cap);

// I-beam 2020 (Larg optional 1, 2 or 3; Rarg the line, or (caret flags line))
// and 2350 (the extra candidates).
void completion_ibeam();
void extra_candidates_ibeam();
void completion_install();
