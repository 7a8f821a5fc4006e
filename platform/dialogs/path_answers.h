// What the file and folder dialogs share: where their answers come from, the
// Linux path rules they apply, and the record of each dialog for tests.
#pragma once
#include <string>
#include <vector>

#include "file_dialog.h"

// Why a path answer was not taken; shown before the prompt when asked again.
using path_check = const char16_t* (*)(const std::u16string& answer, void* context);

// Asks for a path until `check` takes one (answers null): scripted answers
// first, then the terminal's row, else cancelled. 1 taken (*answer holds it),
// 0 cancelled. A rejected scripted answer makes way for the next one.
// *by_user (when given) tells whether the user typed the answer.
int path_ask(const char16_t* caption, const char16_t* prompt, std::u16string* answer, path_check check,
             void* context, bool* by_user = nullptr);
// A scripted answer for a dialog's check box, "[x]" or "[ ]", when the next
// scripted answer is one: whether it ticks.
bool path_take_box_answer(bool* ticked);

// a/./b/../c made absolute against base (or the working folder), "~/" the
// home folder; no trailing "/" except for "/" itself.
std::u16string path_resolve(const std::u16string& typed, const std::u16string& base);
std::u16string path_folder(const std::u16string& path);   // "/" for a name in the root
std::u16string path_name(const std::u16string& path);
std::u16string working_folder();
std::u16string home_folder();
bool path_is_folder(const std::u16string& path);
bool path_exists(const std::u16string& path);

void path_dialog_set_error(uint32_t code);
void path_dialog_record(const file_dialog_record& r);
std::string path_utf8(const std::u16string& s);
