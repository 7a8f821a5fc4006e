// The export page's rows as data: the rows a member's signature or its
// function's header gives, the cell types, the rules that keep optional
// parameters a trailing block, the popup menu's states, and the checks and
// the signature of an apply. The dialog that shows them is the IDE's.
#pragma once
#include <cstdint>

#include "comexport.h"

constexpr int PAGE_COLUMNS = 4;
constexpr uint32_t PAGE_ROWS_MAX = 64;          // tuned: more parameters than any signature takes
constexpr uint32_t PAGE_TEXT = EXPORT_NAME_MAX + 1;
constexpr int OPTIONAL_EMPTY = -1;              // an Optional cell where optionality does not apply

// Cell types: the input of a cell.
enum page_cell : int { CELL_NAME = 1, CELL_TYPE = 2, CELL_MODIFIER = 3, CELL_CHECK = 4, CELL_LABEL = 5 };
// Popup commands.
enum page_command : int {
    PAGE_INSERT = 400, PAGE_DELETE = 401, PAGE_ALL_OPTIONAL = 402, PAGE_NONE_OPTIONAL = 403, PAGE_GRID = 404,
    PAGE_DOWN = 405, PAGE_UP = 406, PAGE_DELETE_PARAMS = 407,
};
// Problems an apply finds.
enum : int { PAGE_UNNAMED_OPTIONAL = 1, PAGE_NO_PROPERTY_NAME = 2 };
constexpr int PAGE_APPLIED = 6, PAGE_REFUSED = 2;

struct page_row {
    char16_t name[PAGE_TEXT];
    char16_t type[PAGE_TEXT];
    char16_t modifier[PAGE_TEXT];
    int optional;   // 0, 1 or OPTIONAL_EMPTY
};
struct page_rows {
    int kind;       // export_kind
    bool net;       // a namespace exported to .NET: types typed in
    uint32_t count;
    page_row rows[PAGE_ROWS_MAX];
};

// Header bits of the function a member names: 4 right argument, 0x20 result.
constexpr uint32_t PAGE_TAKES_RIGHT = 4, PAGE_GIVES_RESULT = 0x20;

void page_default_rows(page_rows* out, int kind, uint32_t header_bits, bool net);
void page_rows_from_signature(page_rows* out, const export_signature* s, int kind, bool net);
// The member's signature when it has one, else the defaults.
void page_rows_for_member(page_rows* out, int n, const char16_t* name, uint32_t length, int kind, uint32_t header_bits);
// The input of row r, column c.
int page_cell_type(int kind, uint32_t r, int c);

// Rules while editing (row 0, the result, never changes through them).
void page_set_optional(page_rows* p, uint32_t r, bool on);
bool page_move_row(page_rows* p, uint32_t r, int direction);   // -1 up, +1 down
bool page_insert_row(page_rows* p, uint32_t after);
bool page_delete_row(page_rows* p, uint32_t r);
void page_command_run(page_rows* p, int command, uint32_t current);
// Whether a popup command is enabled with row current (grid_allows: the grid's own 404).
bool page_command_enabled(const page_rows* p, int command, uint32_t current, bool grid_allows);

// The problems of an apply (PAGE_ bits); member_flags 1 is a method.
int page_check(const page_rows* p, uint64_t member_flags, const char16_t* property_name);
// The warning's caption and text for the problems (room units each).
void page_warning(int problems, const char16_t* member, char16_t* caption, char16_t* text, uint32_t room);
// Checks and stores the rows as the member's signature: PAGE_APPLIED, or
// PAGE_REFUSED with the warning filled and the member left as it was.
int page_apply(int n, const char16_t* member, const page_rows* p, uint64_t member_flags, const char16_t* property_name,
               const char16_t* help_text, int64_t help_id, char16_t* caption, char16_t* text, uint32_t room);
