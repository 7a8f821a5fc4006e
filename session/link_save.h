// Saving edited text that is linked to a file: the question of what becomes
// of it (fix as code, keep as text, only write the file, discard), the
// confirmations that guard some answers, answers remembered per extension,
// and the file menu's commands and states for those answers.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pocket.h"

// Bits of the answer.
constexpr int SAVE_WRITE = 0x100, SAVE_FIX = 0x200, SAVE_CLOSE = 0x4000, SAVE_CANCEL = 0x8000,
              SAVE_TEXT = 0x10000, SAVE_DISCARD = 0x20000;
// The four choices (also the remembered values).
constexpr int CHOICE_FIX = SAVE_FIX | SAVE_WRITE, CHOICE_TEXT = SAVE_TEXT | SAVE_WRITE, CHOICE_FILE = SAVE_WRITE,
              CHOICE_DISCARD = SAVE_DISCARD;
// Flags of the question.
constexpr unsigned SAVE_LINKED = 4, SAVE_FILE_CHANGED = 8, SAVE_NO_FIX = 0x10;

// The questions go to the session's question line; without a session (console
// mode, scripts) every question takes its default answer.
struct save_question_services {
    // Offers choices (texts and ids, the first the default) with a "remember"
    // check box; the id chosen (or SAVE_CANCEL), *remember set when ticked.
    int (*choose)(const char16_t* title, const char16_t* content, const char16_t* const* texts, const int* ids,
                  int count, const char16_t* remember_text, bool* remember);
    // A yes/no (or, with ok_cancel, OK/Cancel) confirmation whose answer may
    // be remembered under the key; 1 for yes or OK.
    int (*confirm)(const char16_t* text, const char16_t* caption, const char16_t* key, int ok_cancel,
                   int yes_default);
};
extern save_question_services save_questions;

// Where remembered answers live (the settings store's "Confirmations\").
struct save_answer_store {
    int (*load)(const char16_t* key, int* answer);   // 1 when present
    int (*save)(const char16_t* key, int answer);
    int (*remove)(const char16_t* key);
};
extern save_answer_store save_answers;

// Set (as is an edit-only start) for the plain Yes/No/Cancel question.
extern int edit_only_mode;

// "SaveFileOptionsExtension:" and the extension of the path (the last "."
// of its last component, "." included; none for a name whose only "." is
// its first character). Returns the key's length (out holds cap units).
size_t save_response_key(const char32_t* path, size_t n, char16_t* out, size_t cap);
// The check-box text for that extension.
size_t save_response_text(const char32_t* path, size_t n, char16_t* out, size_t cap);

// Whether a window of that edit kind holds code (not the character kinds).
bool is_code_kind(int kind);

// The question itself: the answer bits.
int save_file_content_dialog(const char32_t* path, size_t n, unsigned flags);

// The save question alone for the link in the holder: the answer bits
// (SAVE_CANCEL without a link). The file counts as changed when it differs
// from the link's reading, or from the one given (a window's).
int link_save_question(word holder, int kind, const uint32_t* checksum = nullptr, const int64_t* mtime = nullptr);
// The save of a linked text: asks and, when the answer holds SAVE_WRITE,
// writes the lines through the link in the holder slot. 0 or the write's
// error number (-1: the user declined the UTF-8 question, nothing written);
// the answer in *answer.
int link_save_prompt(word* holder_slot, word* lines_slot, int kind, int* answer);
// Save and Save As: writes the lines to the link's file, or to a new path
// (a link is made in the holder slot when it is empty; the link takes the
// new name only when the write succeeded). 0 or an error number.
int link_write_lines(word* holder_slot, word* lines_slot, const char32_t* new_path, size_t n);

// The file menu's answer items (16703 always ask, 16704 fix only, 16705 file
// only, 16706 fix and file) for a linked text. The session's commands take
// them; the editor's own File menu neither lists them nor checks the one in
// force.
constexpr int MENU_ALWAYS_ASK = 16703, MENU_FIX_ONLY = 16704, MENU_FILE_ONLY = 16705, MENU_FIX_AND_FILE = 16706;
// What becomes of the text on save for files of path's extension (n
// characters): always ask (forgotten), fix only, write the file only, or
// fix and write.
void link_remember_save_answer(const char32_t* path, size_t n, int command);

// The caption text of a linked window: "name in file" for code kinds (1,
// 256, 512, 1024), the file alone for the others and for a file-backed
// variable; at most 1023 characters. Returns the length.
size_t link_window_title(int kind, const char16_t* object_name, word holder, bool file_backed, char16_t* out);
