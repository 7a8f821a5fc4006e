// Writing a kind's gutter columns back to the settings store when a column
// is switched, so the choice holds for the next window and the next run.
#include "syntax_check.h"
#include <cstdio>
#include "../apl/dudav/src/quad_ed.h"
#include "../platform/settings/registry_store.h"

void editor_column_save(uint32_t kind, uint64_t mask) {
    const char16_t* type = kind == EK_SESSION ? u"Session" : nullptr;
    if (!type) {
        int row = edit_type_row_of(kind);
        if (row < 0 || !edit_type_table[row].name) return;
        type = edit_type_table[row].name;
    }
    char16_t path[64] = u"Editor\\Columns\\";
    size_t at = 0;
    while (path[at]) at++;
    for (const char16_t* c = type; *c && at + 1 < sizeof path / sizeof *path; c++) path[at++] = *c;
    path[at] = 0;
    // the run-time edition writes nothing (the store's own rule)
    settings_write_int(path, int(mask));
}
