// Style properties: the properties of seventeen classes that are bits of
// their windows' style words, set and read through one table.
#pragma once
#include <cstdint>

#include "pocket.h"
#include "../platform/windows/winapi.h"

// Value and mask of each style word: 0 the window style (or the class's own),
// 1 the extended window style, 2 the control's extended style.
struct style_record {
    uint32_t value[3] = {0, 0, 0};
    uint32_t mask[3] = {0, 0, 0};
};

// Records one property's bits in rec; a value the property's list lacks is
// DOMAIN ERROR and leaves rec alone. keyword null: the number is the value.
// The record's word-0 value.
uint32_t style_table_set(int cls, int id, const char16_t* keyword, int number, style_record* rec);
// The same for an APL value (a keyword text or a number).
uint32_t style_table_set_value(int cls, int id, word value, style_record* rec);
// The value the window shows: 1 with *keyword (null for a number) or *number.
int style_table_get(int n, int cls, int id, const char16_t** keyword, int* number);
// The same from words already read.
int style_table_decode(int cls, int id, const uint32_t words[3], const char16_t** keyword, int* number);
// The words through the class's getters; a missing getter leaves its word.
int style_table_read_words(int cls, HWND w, int n, uint32_t words[3]);
// The recorded bits written through the class's setters.
void style_table_apply(int cls, HWND w, int n, const style_record& rec);
// Whether the class and property are in the table.
bool style_table_has(int cls, int id);

// The object model's use: ⎕WG's answer (counted) or nullptr when the object's
// window does not answer; and a value given with ⎕WC or ⎕WS written to it.
pocket* gui_style_value(int n, int cls, int id);
// The keywords of the table, each spelling once: their number, keyword k
// (empty past the end) and the place of a keyword (-1 when none).
int style_table_keyword_count();
const char16_t* style_table_keyword(int k);
int style_table_keyword_index(const char16_t* keyword);
// 0 when the property's list holds the value, else the error code.
int gui_style_check(int cls, int id, word value);
// Every style property the object was given, written to its new window.
void gui_style_apply_all(int n, HWND w);
void gui_style_apply_value(int n, int cls, int id, word value);
