// The window services by key: each finds the window first, and a key that
// is not open answers neutrally instead of reaching into a missing window.
#include "editor_by_key.h"
#include "editor.h"
#include "syntax_check.h"
#include "tracer.h"
#include "../apl/dudav/src/linemarks.h"
#include "../apl/dudav/src/nspath.h"

// Answers questions about an edit or trace window, and carries out small commands on it, for
// callers that hold only its key. Each function taking a key looks the window up anew and keeps no
// pointer to it between calls. Row colours come by two paths: edit windows go by kind and
// read-only mode through editor_row_background, trace windows by their selection and by what the
// tracer says of their frame.
uint32_t editor_kind_of_window(int key) {
    const edit_window* w = editor_window_by_key(key);
    return w ? w->info.kind : 0;
}

int editor_syntax_of_window(int key) {
    const edit_window* w = editor_window_by_key(key);
    return w ? w->syntax_mode : 0;
}

// Returns the number of characters copied, which is less than the name's length when it is cut: a
// five-character name in a buffer of 4 gives three characters, the zero and 3. A key without a
// window gives an empty string.
size_t editor_object_name_text(int key, char32_t* buffer, size_t size) {
    const edit_window* w = editor_window_by_key(key);
    if (!buffer || !size) return 0;
    size_t n = w ? w->name.size() : 0;
    if (n > 1023) n = 1023;
    if (n > size - 1) n = size - 1;
    for (size_t i = 0; i < n; i++) buffer[i] = w->name[i];
    buffer[n] = 0;
    return n;
}

// A result of 0 means either an unmarked line or no line at all; only *valid tells them apart.
uint8_t editor_line_marks_by_key(int key, long row, bool* valid) {
    const edit_window* w = editor_window_by_key(key);
    bool is_line = w && row >= 0 && row < edit_line_count(&w->text);
    if (valid) *valid = is_line;
    return is_line ? edit_line_marks(&w->text, row) : 0;
}

size_t editor_line_messages_by_key(int key, long row, char32_t* buffer, size_t size) {
    const edit_window* w = editor_window_by_key(key);
    return w ? editor_line_messages(w, row, buffer, size) : 1;
}

bool editor_line_starts_fold(int key, long line) {
    const edit_window* w = editor_window_by_key(key);
    if (!w || line < 0 || line + 1 >= long(w->text.fold.size())) return false;
    return w->text.fold[size_t(line + 1)] > w->text.fold[size_t(line)];
}

void editor_goto_line(int key, long line, long look_ahead) {
    edit_window* w = editor_window_by_key(key);
    if (!w) return;
    edit_text* t = &w->text;
    if (look_ahead) {
        edit_move_cursor(t, line + look_ahead, 0);
        edit_scroll_into_view(t);
    }
    edit_move_cursor(t, line, 0);
    edit_scroll_into_view(t);
}

void editor_reformat_window(int key) {
    edit_window* w = editor_window_by_key(key);
    if (w) editor_command(w, -28);  // RD
}

void editor_monitor_all_lines(int key, bool on) {
    edit_window* w = editor_window_by_key(key);
    if (!w || w->info.kind != EK_FUNCTION) return;
    edit_text* t = &w->text;
    for (long r = 0; r < edit_line_count(t); r++) {
        uint8_t m = edit_line_marks(t, r);
        // Only the monitor bit changes; the line's other marks are kept.
        edit_set_line_marks(t, r, on ? m | MARK_MONITOR_BIT : m & ~MARK_MONITOR_BIT);
    }
    w->marks_changed = true;
    t->modified |= 1;
}

// Either of the two low bits of read_only selects the read-only code, so 1, 2 and 3 do and 4 does
// not. A kind missing from the table gives 0.
uint8_t editor_row_background(uint32_t kind, int read_only) {
    // the editable code and the read-only one of each kind
    static const struct { uint32_t kind; uint8_t editable, read_only; } rows[] = {
        {EK_FUNCTION, ROW_EDITABLE, ROW_READ_ONLY}, {EK_CHAR_ARRAY, 236, 237}, {EK_NUMERIC, 238, 239},
        {EK_MIXED, 240, 241}, {EK_NESTED, 242, 243}, {EK_OR, 244, 245}, {EK_NATIVE_FILE, 247, 248},
        {EK_CHAR_VECTOR, 232, 233}, {EK_NAMESPACE, ROW_EDITABLE, ROW_READ_ONLY},
        {EK_CLASS, ROW_EDITABLE, ROW_READ_ONLY}, {EK_INTERFACE, ROW_EDITABLE, ROW_READ_ONLY},
        {EK_SIGNATURE, ROW_READ_ONLY, ROW_READ_ONLY}, {EK_SOURCE_FILE, ROW_EDITABLE, ROW_READ_ONLY},
        {EK_MULTIPLE, ROW_EDITABLE, ROW_READ_ONLY}};
    for (const auto& r : rows)
        if (r.kind == kind) return (read_only & 3) ? r.read_only : r.editable;
    return 0;
}

uint8_t editor_line_background(int key, long line, uint32_t* flags) {
    const edit_window* w = editor_window_by_key(key);
    // Cleared before anything can return, so the caller has a defined value even for a missing
    // window.
    if (flags) *flags = 0;
    if (!w) return 0;
    const edit_text* t = &w->text;
    if (w->text.window_kind != WK_TRACE) return editor_row_background(t->kind, t->read_only);
    if (flags) *flags = ROW_FLAG_SUSPENDED;
    // Starts as an empty range, in which no line counts as selected.
    long first = 0, last = -1;
    edit_selection_rows(t, &first, &last);
    if (line >= first && line <= last) return ROW_SELECTED;
    // a trace window covers its whole function: no line lies outside
    return editor_window_starts_level(key) ? ROW_TRACE_LEVEL : ROW_TRACE_PENDENT;
}

// One colour for the whole window: unlike editor_line_background, it ignores the selection.
uint8_t editor_window_picture_colour(int key) {
    const edit_window* w = editor_window_by_key(key);
    if (!w) return 0;
    if (w->text.window_kind == WK_TRACE) return tracer_window_pendent(key) ? ROW_TRACE_PENDENT : ROW_TRACE_LEVEL;
    return editor_row_background(w->text.kind, w->text.read_only);
}

bool editor_window_starts_level(int key) {
    const edit_window* w = editor_window_by_key(key);
    // The window kind is tested first, so the tracer is asked about trace windows only.
    return w && w->text.window_kind == WK_TRACE && tracer_window_starts_level(key);
}

void editor_monitor_reset(int key) {
    edit_window* w = editor_window_by_key(key);
    if (!w || w->info.kind != EK_FUNCTION) return;
    // The function is found by the window's name at the time of the call; if the lookup finds
    // nothing, nothing is reset.
    if (pocket* node = lookup_name_text(w->name.data(), w->name.size(), ET_WCHAR32, 0)) monitor_reset(node);
}
