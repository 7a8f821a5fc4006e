// The values the Configuration dialog edits: one slot per parameter row,
// loaded from the settings store, checked and kept as the pages hand them
// over, and saved when the dialog is accepted.
#pragma once
#include <cstdint>
#include <string>

struct parameter_record;

struct config_slot {
    std::u16string text;  // PK_REAL, PK_TEXT, PK_FILE, PK_LIST: lists one item per line
    bool has_text = false;
    int32_t value = 0;
    bool changed = false;
};

constexpr const char16_t* CONFIG_CAPTION = u"Tavrel APL Configuration";
constexpr size_t CONFIG_TEXT_UNITS = 2048;  // a field's limit

// Loads every row's value from the settings store; changed flags cleared.
void config_values_load();
void config_values_free();
config_slot* config_slot_of(int32_t id);

// A stored list ("a;b") as the lines a field shows, and back.
std::u16string config_lines_from_list(const std::u16string& list);
std::u16string config_list_from_lines(const std::u16string& lines);

// The apply step for one row: the control's text (PK_NUMBER to PK_FILE and PK_LIST) or
// check state / hot key (others). false when refused (a message was shown).
bool config_apply_text(int32_t id, const std::u16string& text);
bool config_apply_value(int32_t id, int32_t value);

// The size syntax of maxws and the buffer sizes.
bool size_value_validate(const std::u16string& text, const parameter_record& row);
// The per-parameter checks by id (text as typed, v its number where it has one).
bool parameter_validate(const parameter_record& row, const std::u16string& text, double v);

// Writes the changed rows; mode 0 shows the restart notice when a changed
// row needs one. Answers whether a restart is needed.
bool config_values_save(int mode);
