// The clipboard and environment services of plug-in libraries: the
// clipboard value, configuration values and the interpreter's version.
#include "config.h"
#include "plugin_entries.h"
#include "plugin_services.h"

// Filled by the shared-variables code that owns the clipboard value.
plugin_clipboard_services plugin_clipboard = {};

namespace {

// The version this interpreter answers with.
constexpr int32_t VERSION_MAJOR = 15, VERSION_MINOR = 0, VERSION_REVISION = 32236, VERSION_FOURTH = 0;
constexpr int32_t INTERPRETER_BITS = 64, UNICODE_EDITION = 1;

}  // namespace

extern "C" {

// Without the clipboard value's owner nothing can be offered: the library
// hears so instead of a success that did nothing.
int32_t plugin_clipboard_put(word* slot) {
    if (!is_pocket_word(slot[0])) signal_error(ERR_DOMAIN, 0, 0, "plugin", __LINE__);
    if (!plugin_clipboard.offer_value) return int32_t(ERR_NONCE);
    return plugin_clipboard.offer_value(slot[0]);
}

int32_t plugin_clipboard_get(word* result) {
    if (!plugin_clipboard.read_trapped) {
        *result = 0;
        return int32_t(ERR_NONCE);
    }
    return plugin_clipboard.read_trapped(result);
}

int32_t plugin_clipboard_has_format() {
    return plugin_clipboard.has_known_format && plugin_clipboard.has_known_format() ? 1 : 0;
}

int32_t plugin_config_value(const char16_t* name, const char16_t* fallback, char16_t* buffer, int32_t length) {
    const char16_t* value = name ? config_value(name) : nullptr;
    if (!value) value = fallback ? fallback : u"";
    if (!buffer || length <= 0) return 0;
    plugin_copy_text(buffer, uint64_t(length), value, plugin_text_length(value));
    int32_t n = 0;
    while (n < length && buffer[n]) n++;
    return n;
}

uint64_t plugin_version_info(plugin_version_record* record) {
    uint64_t size = record->size;
    int32_t* fields = &record->major;
    const int32_t values[6] = {VERSION_MAJOR, VERSION_MINOR, VERSION_REVISION,
                               VERSION_FOURTH, INTERPRETER_BITS, UNICODE_EDITION};
    for (int i = 0; i < 6; i++)
        if (size >= uint64_t(8 + 4 * i + 4)) fields[i] = values[i];
    return size;
}

}  // extern "C"
