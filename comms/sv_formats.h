// The data formats that carry values to and from shared-variable partners
// and the clipboard: one ordered table (its order is the order of
// preference) of four conversion routines a format.
#pragma once
#include <cstdint>
#include "pocket.h"

// What measure-in learnt of the data, for build-in.
struct sv_descriptor {
    uint64_t words;          // workspace words the value needs; 0 nothing usable
    uint64_t rows, columns;  // text and tables: lines and cells a line
    uint64_t sheets;         // worksheets
    uint64_t cells;          // cells read
    uint32_t flags;          // the format's own notes
    unsigned rank;
    unsigned type;           // element type of the result
    int64_t first_row, first_sheet, first_column;
};

// Data never includes a DDE header and is never read past size bytes.
using sv_measure_in_fn = void (*)(sv_descriptor* d, const uint8_t* data, uint64_t size);
// The value, counted.
using sv_build_in_fn = pocket* (*)(const uint8_t* data, uint64_t size, const sv_descriptor* d);
// The bytes write-out will write for the value in the slot (a slot the
// compactor updates); signals when the value cannot be written.
using sv_measure_out_fn = uint64_t (*)(word* slot);
// Writes exactly the measured bytes.
using sv_write_out_fn = void (*)(word* slot, uint8_t* out, uint64_t size);

constexpr int SV_FORMAT_END = 0, SV_FORMAT_REGISTERED = 1, SV_FORMAT_STANDARD = 2;

struct sv_format {
    uint32_t number;       // clipboard format; registered ones filled at start-up
    const char16_t* name;
    int kind;
    sv_measure_in_fn measure_in;
    sv_build_in_fn build_in;
    sv_measure_out_fn measure_out;
    sv_write_out_fn write_out;
};

// In order of preference, ended by an entry of kind SV_FORMAT_END.
extern sv_format sv_format_table[];
constexpr int SV_FORMAT_COUNT = 7;
enum sv_format_index : int {
    SVF_STREAM_HEADED = 0, SVF_STREAM = 1, SVF_WK3 = 2, SVF_XLTABLE = 3, SVF_XMLSS = 4,
    SVF_UNICODE_TEXT = 5, SVF_TEXT = 6,
};

// Registers the named formats with the clipboard; false when one fails.
bool register_clipboard_formats();
// The entry of a clipboard format number, or null.
const sv_format* sv_format_of(uint32_t number);

// The routines of each format, for the table and for tests.
void stream_headed_measure_in(sv_descriptor* d, const uint8_t* data, uint64_t size);
pocket* stream_headed_build_in(const uint8_t* data, uint64_t size, const sv_descriptor* d);
uint64_t stream_headed_measure_out(word* slot);
void stream_headed_write_out(word* slot, uint8_t* out, uint64_t size);
void stream_measure_in(sv_descriptor* d, const uint8_t* data, uint64_t size);
pocket* stream_build_in(const uint8_t* data, uint64_t size, const sv_descriptor* d);
uint64_t stream_measure_out(word* slot);
void stream_write_out(word* slot, uint8_t* out, uint64_t size);

void xlt_measure_in(sv_descriptor* d, const uint8_t* data, uint64_t size);
pocket* xlt_build_in(const uint8_t* data, uint64_t size, const sv_descriptor* d);
uint64_t xlt_measure_out(word* slot);
void xlt_write_out(word* slot, uint8_t* out, uint64_t size);

void wk3_measure_in(sv_descriptor* d, const uint8_t* data, uint64_t size);
pocket* wk3_build_in(const uint8_t* data, uint64_t size, const sv_descriptor* d);
uint64_t wk3_measure_out(word* slot);
void wk3_write_out(word* slot, uint8_t* out, uint64_t size);

void xmlss_measure_in(sv_descriptor* d, const uint8_t* data, uint64_t size);
pocket* xmlss_build_in(const uint8_t* data, uint64_t size, const sv_descriptor* d);

// Text: 8-bit (one byte a character) and Unicode (one 16-bit unit).
void text8_measure_in(sv_descriptor* d, const uint8_t* data, uint64_t size);
pocket* text8_build_in(const uint8_t* data, uint64_t size, const sv_descriptor* d);
uint64_t text8_measure_out(word* slot);
void text8_write_out(word* slot, uint8_t* out, uint64_t size);
void text16_measure_in(sv_descriptor* d, const uint8_t* data, uint64_t size);
pocket* text16_build_in(const uint8_t* data, uint64_t size, const sv_descriptor* d);
uint64_t text16_measure_out(word* slot);
void text16_write_out(word* slot, uint8_t* out, uint64_t size);

// The text class of a value (0-5): how it is laid out as text.
int text_class_of(pocket* p);

// The locale's decimal and thousands separators, read once (0 when none
// or not one character).
uint32_t locale_decimal_separator();
uint32_t locale_thousands_separator();
// Tests: use these separators (a decimal separator of 0 reads the locale
// again at the next use).
void locale_separators_set(uint32_t decimal, uint32_t thousands);
