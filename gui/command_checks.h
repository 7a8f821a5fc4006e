// Objects bound to session commands (their Select runs one): check states,
// enabled and checked menu entries and shortcut texts kept in step with the
// commands' states.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pocket.h"

// Whether object n's Select runs the session command.
bool object_bound_to_command(int n, int32_t code);
// The command object n's Select runs, 0 when none.
int32_t object_command(int n);
// Every object bound to the command gets the check state.
void session_set_command_check(int32_t code, int checked);
// A check Button, a MenuItem or a ToolButton on a ToolControl bound to the
// command shows the flag; 1 always.
int object_set_command_check(int n, int32_t code, int checked);
// The same from the command's current state; an unknown state leaves it.
int object_sync_command_check(int n);
// The first object below n (at any depth) bound to the command, or 0.
int command_object_below(int n, int32_t code);
// EnableMenuItem / CheckMenuItem on n's menu for the object below it bound
// to the command (its number the item's identifier).
void menu_enable_command(int n, int32_t code, unsigned flags);
void menu_check_command(int n, int32_t code, int checked);
// The key name of n's command's shortcut; nullptr when the command has no
// key or its name is "(None)". The text lives until the next call.
const char16_t* command_shortcut_text(int n);
constexpr size_t SHORTCUT_TEXT_UNITS = 64;   // the longest key name, with its end
// Appends a tab and the shortcut text to the caption (NUL-ended, cap units
// in all) when there is one; the caption's length.
size_t menu_caption_with_shortcut(int n, char16_t* caption, size_t cap);
// The command a character value names, 0 when none.
int32_t command_code_of_name(word value);
// The command's name copied into out (NUL-ended); its length, 0 when unknown.
size_t command_name(int32_t code, char16_t* out, size_t cap);
// The Session object's own setting that "PropertyExposeSE" gives.
constexpr int OTHER_PROPERTY_EXPOSURE = 1101;   // kept beside the property ids, above them all
void command_checks_install();
