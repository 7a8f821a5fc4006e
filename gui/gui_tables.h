// The object model's constant tables: events and methods with their flags,
// the lists of each class, the classes each may own, and the
// property-class matrix.
#pragma once
#include <cstdint>

constexpr int GUI_EVENT_ROWS = 310;
constexpr int GUI_CLASSES = 90;
constexpr int GUI_PROPERTY_ROWS = 446;

// Event flags: the method gives a result, takes an argument, is internal
// (no list made for the user shows it).
constexpr uint32_t EF_RESULT = 0x20, EF_ARG = 0x04, EF_INTERNAL = 0x10000;

struct gui_event_row {
    int16_t number;
    const char16_t* name;
    uint32_t flags;
};
extern const gui_event_row gui_event_rows[GUI_EVENT_ROWS];   // by number

// One list per class, class-code order, each ended by 0; _at the offsets.
extern const int16_t gui_class_event_data[];
extern const int16_t gui_class_event_data_at[GUI_CLASSES];
extern const int16_t gui_class_method_data[];
extern const int16_t gui_class_method_data_at[GUI_CLASSES];
// The classes each class may own, class-code order, each list ended by -1.
extern const int8_t gui_ownership_data[];
extern const int16_t gui_ownership_at[GUI_CLASSES];

// Matrix cells: 0x01 and 0x08 may be set, 0x02 may be read, 0x04 a style
// setting, 0x10 left out of PropList.
constexpr uint8_t PM_SET = 0x09, PM_READ = 0x02, PM_STYLE = 0x04, PM_HIDDEN = 0x10;
uint8_t gui_matrix_cell(int id, int cls);   // 0 outside the table
