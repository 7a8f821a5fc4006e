// The Find / Replace dialog's two histories: the last ten texts searched for
// and replaced with, most recent first, each with the search options it was
// entered with. They live for the session, in memory only.
#pragma once
#include <cstdint>
#include <vector>
#include "recent_ws.h"
#include "../platform/windows/winapi.h"

constexpr int FIND_HISTORY_SLOTS = 10;
constexpr uint32_t FIND_OPTION_BITS = 0x3F;   // case, word, regex, upward, symbol, wrap
enum find_history_kind { FIND_SEARCH = 0, FIND_REPLACE = 1 };

// An empty text changes nothing; a text already there moves to the top and
// takes the current options.
void find_history_add(find_history_kind kind, const char16_t* text, uint32_t options);
const std::vector<recent_entry>& find_history(find_history_kind kind);
// The options after choosing entry index of a history: its option bits over
// the current word's other bits.
uint32_t find_history_choose(find_history_kind kind, int index, uint32_t current);
void find_histories_clear();

// The same, then the combo box (when given) shows the history.
void find_history_add(HWND combo, find_history_kind kind, const char16_t* text, uint32_t options);
// The combo box's list becomes the history, newest first, each item's data
// its options; the edit text and its selection stay.
void combo_fill_history(HWND combo, find_history_kind kind);
