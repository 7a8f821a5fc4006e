// The Status channels: the mask read once from "StatusFlags", the write
// family, and the destinations of a line (Status window, remote client,
// standard error when no session shows a Status window).
#include "status.h"
#include "utf8form.h"
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include "options.h"
#include "startup.h"
#include "../../../platform/settings/registry_store.h"

void (*status_window_hook)(const char16_t*, uint32_t) = nullptr;
void (*status_remote_hook)(const char16_t*, uint32_t) = nullptr;
int show_status_on_error = 1;
void (*status_on_error_check_hook)(int) = nullptr;

namespace {

int64_t channel_mask = -1;       // not read yet
host_output_text_fn host_output = nullptr;
char16_t module_name[256];
constexpr size_t LINE_UNITS = 2048;  // a formatted line, as the window takes it

size_t widen(const char* in, char16_t* out, size_t cap) {
    // formats are ASCII; arguments given as UTF-8 bytes pass as code units
    size_t n = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(in);
    while (*s && n + 1 < cap) {
        uint32_t c = *s++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) c &= 0x3F >> more;
        for (; more && (*s & 0xC0) == 0x80; more--) c = c << 6 | (*s++ & 0x3F);
        if (more) c = 0xFFFD;
        if (c >= 0x10000 && n + 2 >= cap) break;
        n += utf16_encode_char(c, out + n);
    }
    out[n] = 0;
    return n;
}

void to_standard_error(const char16_t* text) {
    char bytes[4 * LINE_UNITS + 8];
    char16_t part[LINE_UNITS + 1];
    // in pieces, with CR LF written as the system's line end
    while (*text) {
        size_t k = 0;
        while (*text && k < LINE_UNITS) {
            if (text[0] == u'\r' && text[1] == u'\n') { text++; continue; }
            part[k++] = *text++;
        }
        part[k] = 0;
        long n = utf16_to_utf8_lossless(part, bytes, sizeof bytes);
        if (n > 0) fwrite(bytes, 1, size_t(n), stderr);
    }
    fflush(stderr);
}

// The program's file name as the host callback is given it, read once.
const char16_t* program_module_name() {
    if (module_name[0]) return module_name;
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    path[n > 0 ? n : 0] = 0;
    widen(path, module_name, 256);
    return module_name;
}

}  // namespace

extern "C" void Tavrel_InstallOutputTextFn(host_output_text_fn fn) { host_output = fn; }

int status_channel_enabled(uint32_t channel) {
    if (channel_mask < 0) channel_mask = uint32_t(option_int(u"StatusFlags", 7));
    return (channel & uint32_t(channel_mask)) != 0;
}

void status_mask_forget() { channel_mask = -1; }

int status_append(const char16_t* text, uint32_t channel) {
    if (status_window_hook) status_window_hook(text, channel);
    if (status_remote_hook && !(channel & STATUS_NOT_REMOTE)) status_remote_hook(text, channel);
    if (host_output) host_output(program_module_name(), text, channel);
    // Without a session window no Status window can exist: every enabled
    // line is a console diagnostic.
    if (!status_window_hook) to_standard_error(text);
    return 0;
}

int status_write(const char16_t* text, uint32_t channel) {
    if (!status_channel_enabled(channel)) return 0;
    size_t n = 0;
    while (text[n]) n++;
    char16_t line[LINE_UNITS + 3];
    if (n > LINE_UNITS) n = LINE_UNITS;
    memcpy(line, text, n * sizeof(char16_t));
    line[n] = u'\r';
    line[n + 1] = u'\n';
    line[n + 2] = 0;
    return status_append(line, channel);
}

int status_vprintf(const char* format, uint32_t channel, va_list args) {
    char bytes[4 * LINE_UNITS];
    vsnprintf(bytes, sizeof bytes, format, args);
    char16_t line[LINE_UNITS + 1];
    widen(bytes, line, LINE_UNITS + 1);
    return status_write(line, channel);
}

#define STATUS_PRINTF(name, channel)                    \
    int name(const char* format, ...) {                 \
        va_list args;                                   \
        va_start(args, format);                         \
        int r = status_vprintf(format, channel, args);  \
        va_end(args);                                   \
        return r;                                       \
    }
STATUS_PRINTF(status_printf2, STATUS_ERROR)
STATUS_PRINTF(status_printf4, STATUS_WARNING)
STATUS_PRINTF(status_printf_error, STATUS_ERROR | STATUS_ECHO)
#undef STATUS_PRINTF

int status_write_indented(int count, const char16_t* text, uint32_t channel) {
    for (int i = 0; i < count; i++)
        if (status_channel_enabled(channel)) status_append(u"\t", channel);
    return status_write(text, channel);
}

void toggle_show_status_on_error() {
    show_status_on_error = !show_status_on_error;
    if (status_on_error_check_hook) status_on_error_check_hook(show_status_on_error);
    // kept for the next run (a run-time program writes no settings)
    settings_write_int(u"ShowStatusOnError", show_status_on_error);
}
