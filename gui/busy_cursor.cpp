// The busy count and the cursor it shows: long operations (registering
// servers, reading type libraries) nest, and only the last to end brings
// the arrow back.
#include "busy_cursor.h"
#include "../platform/resources/resources.h"
#include "../platform/windows/window_extras.h"

int32_t busy_cursor_count = 0;

namespace {
void show(unsigned id) { SetCursor(LoadCursorW(0, MAKEINTRESOURCEW(id))); }
}  // namespace

void busy_cursor_raise() {
    if (busy_cursor_count++ != -1) show(IDC_WAIT);
}

void busy_cursor_lower() {
    if (busy_cursor_count > 0) busy_cursor_count--;
    show(busy_cursor_count > 0 ? IDC_WAIT : IDC_ARROW);
}
