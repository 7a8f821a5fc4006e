// The entries of the plug-in service tables, shared by the files that
// define them and the file that lays the tables out.
#pragma once
#include <cstdint>
#include "accessor.h"
#include "error.h"
#include "root.h"

// Passed by address to plugin_signal_with_details.
struct plugin_error_details {
    int32_t flags;  // bit 0 Vendor, bit 1 Message, bit 2 Category given
    int32_t en;
    int32_t enx;
    int32_t gap;
    const char16_t* vendor;
    const char16_t* message;
    const char16_t* category;
};
static_assert(sizeof(plugin_error_details) == 40);
enum : int32_t { DETAIL_VENDOR = 1, DETAIL_MESSAGE = 2, DETAIL_CATEGORY = 4 };

// Passed by address to plugin_version_info; the caller sets size.
struct plugin_version_record {
    uint64_t size;
    int32_t major, minor, revision, fourth, bits, unicode;
};
static_assert(sizeof(plugin_version_record) == 32);

extern "C" {
// arrays, temporaries and errors
pocket* plugin_make_array(int32_t type, uint32_t rank, const int64_t* shape, word* out);
word plugin_push_temp(temps_node* node);
temps_node* plugin_pop_temps(temps_node* node);
void plugin_release_slot(word* slot);
void plugin_release_temps(temps_node* node);
uint64_t plugin_free_space(uint8_t compact_first);
[[noreturn]] void plugin_signal_error(int32_t n);
error_hook_fn* plugin_error_hook_address();
void plugin_read_array(accessor* a, word* slot, int32_t target);
void plugin_build_array(accessor* a, word* slot);
int32_t plugin_check_heaps(uint8_t fatal);
void plugin_unshare(word* slot);
pocket* plugin_int_scalar(int32_t v);
void plugin_release(word* slot);
int32_t plugin_squeeze(pocket* p);
int32_t plugin_swap_debug_flags(int32_t v);
int64_t plugin_simplify(word* slot);
[[noreturn]] void plugin_signal_with_details(const plugin_error_details* d);
void plugin_shorten_vector(pocket* p, uint64_t n);
void plugin_shorten_matrix(pocket* p, uint64_t n);
pocket* plugin_constant(uint32_t index);

// decimal128
char* plugin_decimal_format(const void* value, char* buffer, uint64_t length);
void* plugin_decimal_parse(void* result, const char* text);
int32_t plugin_decimal_to_int(const void* value);
void* plugin_decimal_from_int(void* result, int32_t v);
int32_t plugin_decimal_is_nan(const void* value);
uint32_t plugin_take_status();

// execution
int32_t plugin_apply_primitive(uint64_t code, int32_t level, word* left, word* right, word* axis, word* result,
                               uint8_t trapped);
int32_t plugin_io_and_pp(int32_t* io, int32_t* pp);
uint64_t plugin_error_text(int32_t n, char16_t* buffer, uint64_t length);
int32_t plugin_interrupt_pending();
void plugin_no_op();
uint64_t plugin_av_to_wide(char16_t* destination, const uint8_t* source, uint64_t count);
uint64_t plugin_wide_to_av(uint8_t* destination, const char16_t* source, uint64_t count);

// clipboard
int32_t plugin_clipboard_put(word* slot);
int32_t plugin_clipboard_get(word* result);
int32_t plugin_clipboard_has_format();

// environment
int32_t plugin_config_value(const char16_t* name, const char16_t* fallback, char16_t* buffer, int32_t length);
uint64_t plugin_version_info(plugin_version_record* record);
}

// Copies at most length characters of text (n of them) into buffer and
// fills the rest with zeros; no terminating zero when the text fills it.
void plugin_copy_text(char16_t* buffer, uint64_t length, const char16_t* text, uint64_t n);
// Characters before the terminating zero; 0 for a null text.
uint64_t plugin_text_length(const char16_t* s);

// Runs body(context) with an error frame of the chain given installed: 0
// when it returned, else the number of the error that reached the frame,
// with the temporaries, the one-shot hook and (when marked) the state
// indicator as they stood. After an error, failed(context) runs first.
struct plugin_error_frame;
int plugin_trapped(plugin_error_frame** chain, bool mark_si, void (*body)(void*), void (*failed)(void*),
                   void* context);
