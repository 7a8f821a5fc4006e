// The settings store's registry form, chosen when "INIFILE" names a registry
// root ("HKEY_CURRENT_USER\Some\Key"): value paths are read and written as
// values under that key through the registry stand-in.
#pragma once
#include <cstddef>
#include <cstdint>
#include "../registry/registry.h"

// Decides the form from the "INIFILE" text; true selects the registry form and
// records its root and base key (upper-cased, at most 254 characters).
bool registry_form_select(const char16_t* inifile);
void registry_form_forget();
bool registry_form_active();
// The base key path of the registry form, with its predefined root.
const char16_t* registry_form_base(HKEY* root);
// The length of a root's name written to out (48 units); 0 when unknown.
size_t root_key_name(HKEY root, char16_t* out);

// The primitive operations on a value path under root and base.
// A null buffer returns a block owned by the store, valid until the next such call.
const char16_t* registry_read_string(const char16_t* value_path, char16_t* buffer, size_t capacity, HKEY root,
                                     const char16_t* base);
size_t registry_read_binary(const char16_t* value_path, void* buffer, size_t size, HKEY root,
                            const char16_t* base);
int registry_read_int(const char16_t* value_path, int dflt, HKEY root, const char16_t* base);
int registry_write_string(const char16_t* value_path, const char16_t* text, HKEY root, const char16_t* base);
int registry_write_binary(const char16_t* value_path, const void* data, size_t size, HKEY root,
                          const char16_t* base);
int registry_delete_value(const char16_t* value_path, HKEY root, const char16_t* base);
LONG registry_open_key(const char16_t* key_path, REGSAM access, HKEY* out);
LONG settings_recreate_key(const char16_t* key_path, HKEY* out);

// The operations on the resolved settings root (registry form only; the
// file form is read through settings_read and is not written).
size_t settings_read_binary(const char16_t* value_path, void* buffer, size_t size);
int settings_write_int(const char16_t* value_path, int value);
int settings_write_string(const char16_t* value_path, const char16_t* text);
int settings_write_binary(const char16_t* value_path, const void* data, size_t size);
int settings_delete_value(const char16_t* value_path);
// A text value under HKEY_LOCAL_MACHINE and the standard base key.
const char16_t* machine_setting_read(const char16_t* value_path, char16_t* buffer, size_t capacity);

// Named families.
int confirmation_load(const char16_t* name, int* answer);
int confirmation_save(const char16_t* name, int answer);
int confirmation_delete(const char16_t* name);
const char16_t* recent_file_read(const char16_t* name);
int recent_file_write(const char16_t* name, const char16_t* text);
int recent_file_stack_size();
struct settings_rect {
    int left, top, right, bottom;
};
int window_rect_save(const settings_rect* r, const char16_t* window_name);
int window_rect_clear(const char16_t* window_name);
int window_rects_delete();
// The length of the stored text; 0 (rectangle perhaps partly filled) when it
// does not hold four numbers. adjust brings the rectangle onto the screen.
size_t window_rect_load(const char16_t* window_name, settings_rect* r, bool adjust);
