// The conditions under which the workspace commands refuse to save, clear or
// continue: one row per condition with its status code, and I-beam 8984.
#pragma once
#include <cstdint>

constexpr int WS_PRECONDITION_ROWS = 32;
struct ws_precondition_row {
    bool (*check)();  // true: the operation must be refused
    int status;       // the status code reported (-471 to -512), 0 for an empty row
};
extern const ws_precondition_row workspace_precondition_table[WS_PRECONDITION_ROWS];

// Masks of rows a command does not test.
constexpr uint32_t WS_MASK_CLEAR = ~((1u << 3) | (1u << 9));
constexpr uint32_t WS_MASK_SAVE_MINUS = 0x280;
constexpr uint32_t WS_MASK_SAVE_PLUS = 0xE30;
constexpr uint32_t WS_MASK_QUAD_SAVE_COPY = 0x81;

// Collects garbage and tests the rows whose bit is clear in skip, from row 0
// up: the positive code of the first row that refuses (471 to 512), or 0.
int ws_precondition_check(uint32_t skip);
// Writes the name through which the last check found # and the session
// namespace referring to each other, as a dotted path, and a new line;
// nothing when it found none.
void ws_reference_path_write();
// Windows the session has open besides its own (edit and trace windows);
// empty: none.
extern int (*open_window_count_hook)();
// OLE clients attached to the interpreter; empty: none.
extern int (*ole_client_count_hook)();

void ws_precondition_install();
