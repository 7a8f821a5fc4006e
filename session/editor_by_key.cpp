// The window services by key: each finds the window first, and a key that
// is not open answers neutrally instead of reaching into a missing window.
#include "editor_by_key.h"
#include "editor.h"
#include "syntax_check.h"

uint32_t editor_kind_of_window(int key) {
    const edit_window* w = editor_window_by_key(key);
    return w ? w->info.kind : 0;
}

int editor_syntax_of_window(int key) {
    const edit_window* w = editor_window_by_key(key);
    return w ? w->syntax_mode : 0;
}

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
