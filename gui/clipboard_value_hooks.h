// APL values on the clipboard for the Clipboard object, the Grid and the
// session: the shared-variable formats' layer offers and reads them, and
// fills this table at start-up.
#pragma once
#include <cstdint>
#include "pocket.h"

struct clipboard_value_service {
    // The value (counted there) becomes the clipboard's in every format: 0,
    // or the number of an error that stopped it.
    int (*offer)(word value);
    // The clipboard's contents as a counted array, or null.
    pocket* (*read)();
    // Whether an offered array is rendered in the clipboard format.
    bool (*is_value_format)(uint32_t format);
};
extern clipboard_value_service clipboard_value_hooks;

// Through the table: LIMIT, null and false while nothing fills it.
int clipboard_value_offer(word value);
pocket* clipboard_value_read();
bool clipboard_value_format(uint32_t format);
