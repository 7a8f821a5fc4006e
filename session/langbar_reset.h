// Putting the language bar's settings back to the installed ones, and the
// per-user files folder.
#pragma once

// The settings root of this edition and version, under which the language
// bar's settings lie ("LanguageBar", its items under "LanguageBar\Elements").
extern const char16_t SETTINGS_ROOT[];

// Replaces the user's language-bar settings by a copy of the machine's, item
// values named exactly "help text" as multi-strings and the others as texts.
// 1 when replaced; 0 when the machine has none or the user's key cannot be
// made again (the user's settings are left as they were when the copy of the
// machine's could not be read).
int language_bar_reset_settings();

// The folder of the user's files: the documents folder (made when missing)
// with the product's folder below it; computed once per process.
const char16_t* user_files_folder();
