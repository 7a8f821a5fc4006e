// The text blocks of a bound file's version resource (StringFileInfo and
// VarFileInfo), their size estimate, and version numbers read from a list.
#pragma once
#include <cstddef>
#include <cstdint>

// One row of a version list, already in UTF-16: lengths are code units, so
// a character above U+FFFF counts two.
struct version_row {
    const char16_t* id;
    size_t id_units;
    const char16_t* value;
    size_t value_units;
};
constexpr size_t VERSION_RESOURCE_BYTES = 2048;   // the buffer the resource is built in

// 16 × items + 2 × units + 512.
size_t version_resource_size_estimate(const version_row* rows, size_t n);
// The first row whose identifier begins the name gives A.B.C.D: high word
// A×65536+B, low word C×65536+D; both 0 with no such row.
void version_number_from_list(const version_row* rows, size_t n, const char16_t* name, uint32_t* high,
                              uint32_t* low);
// Each writer starts on a 4-byte boundary at *at and moves it past its block.
void version_string_file_info_write(uint8_t** at, const version_row* rows, size_t n);
void version_var_file_info_write(uint8_t** at);
void version_translation_write(uint8_t** at);
// The whole resource in out (VERSION_RESOURCE_BYTES): the root, the fixed
// file information (versions from "FileVersion" and "ProductVersion", the
// date from file_time), then the text blocks. Its length, or 0 when the
// estimate reaches the buffer.
size_t version_resource_build(const version_row* rows, size_t n, uint64_t file_time, uint8_t* out);
