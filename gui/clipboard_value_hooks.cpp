// The table of the clipboard's APL values, empty until its layer fills it.
#include "clipboard_value_hooks.h"
#include "error.h"

clipboard_value_service clipboard_value_hooks = {};

int clipboard_value_offer(word value) {
    return clipboard_value_hooks.offer ? clipboard_value_hooks.offer(value) : int(ERR_LIMIT);
}

pocket* clipboard_value_read() { return clipboard_value_hooks.read ? clipboard_value_hooks.read() : nullptr; }

bool clipboard_value_format(uint32_t format) {
    return clipboard_value_hooks.is_value_format && clipboard_value_hooks.is_value_format(format);
}
