// ⎕ED and ⎕PFKEY: the argument rules live here; windows and keys belong to
// the session, which fills editor_services when it has an editor.
#pragma once
#include <cstddef>
#include <cstdint>

struct edit_type_row {
    const char16_t* name;
    char32_t display_letter;
    char32_t ed_letter;  // 0: none
    uint64_t gutter_mask;
};
// Row r describes the kind bit 2*(r−1); row 0 is the unknown type; a null
// name ends the table.
extern const edit_type_row edit_type_table[17];
// The table row of an edit kind bit (0 for none or several bits).
int edit_type_row_of(uint32_t kind);

// Options of a ⎕ED call (⍠): bit 0 ReadOnly, bit 1 EditName "Disallow",
// bit 2 EditName "Allow".
constexpr uint32_t ED_OPT_READ_ONLY = 1, ED_OPT_NAME_DISALLOW = 2, ED_OPT_NAME_ALLOW = 4;

struct editor_service_table {
    // Runs the session's input until no window opened with the mark is left.
    void (*wait)(int mark);
    // The names fixed by windows of the mark as their windows closed, oldest
    // first; forgotten by fixed_clear.
    size_t (*fixed_count)(int mark);
    const char32_t* (*fixed_name)(int mark, size_t i, size_t* n);
    void (*fixed_clear)(int mark);
};
extern editor_service_table editor_services;
// The wait mark the windows now being opened carry (0: nobody waits).
extern int editor_open_wait_mark;
// The ⎕ED options of the windows now being opened.
extern uint32_t editor_open_options;

// Whether ⎕ED called now must wait for its windows: code of a defined
// function or of a dfn is running.
int quad_ed_should_wait();

void quad_ed_monadic();
void quad_ed_dyadic();
void quad_pfkey_monadic();
void quad_pfkey_dyadic();

// Playing programmable keys: (0, ·) the next code of the key being played,
// 0 when none; (1, key) 1 when playing of that key starts, 0 when it is
// undefined or already on the chain of keys being played; (1, −1) stops.
int32_t pfkey_next_code(int op, int key);
