// The Status channels: every diagnostic line of the interpreter and its
// services is written through these, and the channel mask decides which.
#pragma once
#include <cstdarg>
#include <cstdint>

enum status_channel : uint32_t {
    STATUS_INFO = 0x01,
    STATUS_ERROR = 0x02,
    STATUS_WARNING = 0x04,
    STATUS_FOURTH = 0x08,      // shown as a warning; off under the default mask
    STATUS_NOT_REMOTE = 0x10,  // kept from the remote development client
    STATUS_ECHO = 0x20,        // also to standard error in console mode
};

int status_channel_enabled(uint32_t channel);  // "StatusFlags", 7 when unset
int status_write(const char16_t* text, uint32_t channel);  // one line
int status_printf2(const char* format, ...) __attribute__((format(printf, 1, 2)));
int status_printf4(const char* format, ...) __attribute__((format(printf, 1, 2)));
int status_printf_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
int status_vprintf(const char* format, uint32_t channel, va_list args);
int status_write_indented(int count, const char16_t* text, uint32_t channel);
// The text as given (no line end, no channel test) to every destination.
int status_append(const char16_t* text, uint32_t channel);

// Where a session shows its Status lines; while none is installed (console
// mode, scripts) the lines go to standard error.
extern void (*status_window_hook)(const char16_t* text, uint32_t channel);
// The remote development client, while one is attached.
extern void (*status_remote_hook)(const char16_t* text, uint32_t channel);

// A host program that loaded the interpreter gets every line written:
// the program's file name (at most 255 units), the text, the channel word.
using host_output_text_fn = void (*)(const char16_t* module, const char16_t* text, uint32_t channel);
extern "C" void Tavrel_InstallOutputTextFn(host_output_text_fn fn);

// Opening the Status window on a write: 1 or 0, the setting
// "ShowStatusOnError" as the options load it
extern int show_status_on_error;
// Flips it, marks command 16447 through the hook and keeps the setting.
void toggle_show_status_on_error();
extern void (*status_on_error_check_hook)(int checked);
// Forgets the mask so that the next write reads "StatusFlags" again (tests).
void status_mask_forget();
