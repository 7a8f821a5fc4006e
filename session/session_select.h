// The session's selection commands: caret moves that extend the selection,
// copying it to the clipboard, deleting it (its lines become changed copies).
#pragma once
#include <cstddef>
#include <cstdint>

// Carries out a selection command (the moves Ds Us Dl Ul Rl Ll Dc Uc Rw Lw Rc
// Lc, CP, DH, and CT while a selection exists); false when code is none of
// them, so that the caller handles it.
bool session_selection_command(int32_t code);
// The selected text, lines joined by CR LF (malloc'd; the caller frees it);
// null when nothing is selected.
char32_t* session_selection_text(size_t* n);
// DH: deletes the selected characters in changed copies of their lines;
// false when nothing was selected.
bool session_delete_selection();
// The text on the clipboard as CF_UNICODETEXT (pairs for characters above U+FFFF).
bool session_copy_text(const char32_t* t, size_t n);
