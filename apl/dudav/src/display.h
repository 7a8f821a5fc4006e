// The display of values: layout nodes and their column descriptors, the walk
// frames, the display callbacks, number settings and the number-text routines.
#pragma once
#include <cstdint>
#include "decquad.h"
#include "pocket.h"
#include "interrupt_poll.h"
#include "root.h"
#include "util.h"

// ---- registers ----
// The array being laid out or written, and its layout node (register slots,
// so that the compactor moves them and the register clean-up releases them).
constexpr int REG_DISPLAY_ARRAY = 9;
constexpr int REG_DISPLAY_NODE = 10;
#define display_array_register (reg(REG_DISPLAY_ARRAY))
#define display_node_register (reg(REG_DISPLAY_NODE))

// ---- layout node: a kind-12 block ----
// Word 3 column count; 4 next element (nested: current row of items); 5 lines
// still to write (nested: the row node); 6 line width (nested: lines left in
// the current row of items); 7 merged flags (nested: the column node); 8
// spare; from word 9 two words per column: width (nested: the item's child
// node) and format (low half) with the imaginary widths (high half).
constexpr int LN_NCOLS = 3, LN_NEXT = 4, LN_ROWS = 5, LN_WIDTH = 6, LN_FLAGS = 7, LN_SPARE = 8,
              LN_ENTRIES = 9;
constexpr unsigned NODE_NESTED = 6, NODE_COLUMNS = 14, NODE_ROWS = 15, NODE_EMPTY = 17;
// Pending blank lines sit above the compaction bits of the flags word.
constexpr unsigned LN_PENDING_SHIFT = 24;

inline unsigned node_type(const pocket* n) { return unsigned((n->flags >> 8) & 0xFF); }
inline unsigned node_rank(const pocket* n) { return unsigned((n->flags >> 4) & 0xF); }
inline unsigned node_pending(const pocket* n) { return unsigned((n->flags >> LN_PENDING_SHIFT) & 0xF); }
inline void set_node_pending(pocket* n, unsigned v) {
    n->flags = (n->flags & ~(uint64_t(0xF) << LN_PENDING_SHIFT)) | (uint64_t(v & 0xF) << LN_PENDING_SHIFT);
}
inline word& node_word(pocket* n, int i) { return pword(n, size_t(i)); }
inline word& entry_width(pocket* n, uint64_t i) { return pword(n, LN_ENTRIES + 2 * i); }
inline uint32_t& entry_format(pocket* n, uint64_t i) {
    return reinterpret_cast<uint32_t*>(&pword(n, LN_ENTRIES + 2 * i + 1))[0];
}
inline uint32_t& entry_imag(pocket* n, uint64_t i) {
    return reinterpret_cast<uint32_t*>(&pword(n, LN_ENTRIES + 2 * i + 1))[1];
}

// Column format bits.
constexpr uint32_t CF_MEASURED = 1u << 0;
constexpr uint32_t CF_COMPLEX = 1u << 1;
constexpr uint32_t CF_NUMERIC = 1u << 7;
constexpr uint32_t CF_BOXES = 1u << 8;
constexpr uint32_t CF_WIDE = 1u << 9;
inline unsigned cf_int(uint32_t f) { return (f >> 16) & 63; }
inline unsigned cf_frac(uint32_t f) { return (f >> 22) & 63; }
inline unsigned cf_exp(uint32_t f) { return (f >> 28) & 15; }
inline unsigned ci_int(uint32_t g) { return g & 63; }
inline unsigned ci_frac(uint32_t g) { return (g >> 6) & 63; }
inline unsigned ci_exp(uint32_t g) { return (g >> 12) & 15; }
// Integer + fraction + exponent widths; with the imaginary widths and the J
// in a column of complex numbers.
inline uint64_t content_width(uint32_t f, uint32_t g) {
    uint64_t w = cf_int(f) + cf_frac(f) + cf_exp(f);
    if (f & CF_COMPLEX) w += ci_int(g) + ci_frac(g) + ci_exp(g) + 1;
    return w;
}

// A node of the given type with ncols entries, each set as a new column of
// that type starts; counted, in no slot yet.
pocket* layout_node_new(uint64_t ncols, unsigned type);

// ---- walk frame: class 5, kind 0x0C ----
// Words 5 and 6 the nested array and its node (counted), 7 the item count
// (output: the items' colour class), 8 the item index, 9 the position in the row.
constexpr unsigned MK_DISPLAY_WALK = 0x0C;
constexpr int DW_ARRAY = 5, DW_NODE = 6, DW_COUNT = 7, DW_INDEX = 8, DW_COLUMN = 9, DW_WORDS = 10;
pocket* push_display_walk_frame();   // moves the current array and node into it
// Pops the top walk frame: its node goes to the node register, its array to
// the array register.
void pop_display_walk_frame();

// ---- the two passes ----
void display_layout();
void display_output(int colour);
// Lines a laid-out node writes and the width of each.
uint64_t node_line_count(pocket* node);
uint64_t node_total_width(pocket* node);
// Blanks before column i of a column node (the separator rule).
uint64_t column_blanks_before(pocket* cols, uint64_t i);

// Element measures and writers by element type; the numeric ones are in numcols.
void measure_elements(unsigned type, uint64_t start, pocket* node, pocket* array, int whole);
// Writes element i of array with column c of node: exactly the column's width.
void write_element(unsigned type, pocket* node, uint64_t c, pocket* array, uint64_t i, int colour);

// ---- display callbacks ----
using display_put_char_fn = void (*)(uint32_t ch, int colour);
using display_end_line_fn = void (*)(int more);
using display_fill_fn = void (*)(uint64_t width, pocket* node);
extern display_put_char_fn display_put_char;
extern display_end_line_fn display_end_line;
extern display_fill_fn display_fill;
void display_end_line_silent(int more);
void display_fill_blanks(uint64_t width, pocket* node);
// n fill characters through display_put_char.
void display_put_fill(uint64_t n);
// n characters of one colour, as display_put_char takes them one by one.
void display_put_text(const uint32_t* text, uint64_t n, int colour);

// Layout-pass findings the capture reads: an array of rank 2 or more was laid out.
extern int display_multiline_seen;
// The display's copy of ⎕PP.
extern int display_pp;

// ---- number settings (numcols) ----
struct display_number_settings_t {
    char16_t decimal_point;
    char16_t separator;   // 0: none
    char16_t minus;
    char16_t fill;
    int pp;
    int field_format;
};
extern display_number_settings_t display_number_settings;
void display_settings_reset();

// Number measures (first and second pass) and writers.
void needs_exponent_real(pocket* node, uint64_t c, double x, int imaginary);
void needs_exponent_decimal(pocket* node, uint64_t c, const decQuad& x);
void set_integer_width(pocket* node, uint64_t c, unsigned n);
void measure_integer(pocket* node, uint64_t c, int64_t v);
void measure_real(pocket* node, uint64_t c, double x);
void measure_complex(pocket* node, uint64_t c, double re, double im);
void measure_decimal(pocket* node, uint64_t c, const decQuad& x);
uint64_t write_integer(pocket* node, uint64_t c, int64_t v, int colour);
uint64_t write_real(pocket* node, uint64_t c, double x, int colour);
uint64_t write_complex(pocket* node, uint64_t c, double re, double im, int colour);
uint64_t write_decimal(pocket* node, uint64_t c, const decQuad& x, int colour);

// ---- number to text (numtext) ----
struct number_text_measure {
    int32_t int_width, frac_width, exp_width, length;
};
constexpr char16_t HIGH_MINUS = 0x00AF;
const char16_t* format_number_text(const char* digits, int count, int point, int negative, int precision,
                                   int force_exponent, int min_decimals, number_text_measure* m,
                                   char16_t decimal_point, char16_t minus);
int exponent_to_text(char16_t* out, int exponent, char16_t minus);
const char* double_to_digits(double x, int round, int precision, int* point, int* negative,
                             const char** end);
void dec_precision_digits(const decQuad& x, int precision, int* point, int* negative, char* buffer);
const char16_t* double_to_text(double x, int precision, int force_exponent, int min_decimals,
                               number_text_measure* m, char16_t decimal_point, char16_t minus);
const char16_t* dec_to_text(const decQuad& x, int precision, int force_exponent, int min_decimals,
                            number_text_measure* m, char16_t decimal_point, char16_t minus);
// Numbers as rendered code shows them: the text of a float or decimal with the
// given significant digits into out (room for 48), its length returned; then
// shortened by the exponent threshold in place, the new length returned.
int double_code_text(double x, int digits, char32_t* out, char32_t minus);
int decimal_code_text(const decQuad& x, int digits, char32_t* out, char32_t minus);
int number_code_text(char32_t* text, int length);
// The setting "APL_CODE_E_MAGNITUDE" (-1, or 2 to 34) and its change.
int32_t code_e_magnitude_setting();
void set_code_e_magnitude(int32_t v);

// ---- display forms (dispfn) ----
// Item i of the nested array in the walk frame or array given, in its display
// form, into the array register; returns the item's kind (the kind of the
// value behind a placeholder); colour receives its colour class.
unsigned item_display_form(pocket* array, uint64_t i, int* colour);
// Converts the value in the slot (a register or temporaries slot) in place.
void display_form_convert(word* slot);
void display_ref(word* slot);
void display_object(word* slot);
pocket* token_display_form(word x);
pocket* named_function_form(pocket* node);
void dfn_display_form(word* slot);
// Colour class of a value: 8 namespace, 19 dfn, 5 numeric array, 4 character array, else 0.
int display_colour_class(word v);

// ---- capture (disp) ----
void display_capture(int mode);
// An error the dispatcher takes past every display running: their frames are
// gone, so none of their recovery points or destinations is kept.
void display_error_reset();
int display_poll_messages();
// Gives up the display running now for a pending interrupt: its recovery
// point cleans up, then takes the interrupt.
[[noreturn]] void display_abandon();
inline void display_poll_now() {
    if (__builtin_expect(weak_interrupt_waiting(), 0) && interrupts_allowed) display_abandon();
}
// The layout pass's check, every POLL_ITEM_MASK+1 elements.
inline void display_poll(uint64_t i) {
    if (__builtin_expect((i & POLL_ITEM_MASK) == POLL_ITEM_MASK, 0)) display_poll_now();
}
int layout_control_characters();
void fold_at_print_width();
uint64_t fold_cut_column(uint64_t start, uint64_t limit, int free_cut);

// Services of other subsystems the display calls; each stays empty until its
// owner installs it.
// Full listing of the function in Rarg for display modes 2-4 (defined
// functions, dfns); answers 0 for any other value, which displays as usual.
extern int (*function_listing_hook)(int mode);
// A defined function or dfn in Rarg: its ⎕VR text into Rslt, answering 1;
// 0 for other values.
extern int (*function_vr_text_hook)();
// The text of a dfn or defined function as one character vector with CR
// between lines, into the slot.
extern void (*function_text_form_hook)(word* slot);
// The display form of a namespace with ⎕DMX's own display, into the slot.
extern void (*dmx_display_hook)(word* slot);
// Runs the window messages queued now, with argument registers 1 to 10
// kept across them; returns at once when none is queued. A message that
// allocates may move the heap: callers find their pockets again after it.
extern void (*pump_pending_input_hook)();

// ---- element reading (no allocation: the array stays where it is) ----
inline int64_t element_as_integer(pocket* a, unsigned type, uint64_t i) {
    const void* d = pocket_data(a);
    switch (type) {
    case ET_BOOLEAN: return (static_cast<const uint8_t*>(d)[i >> 3] >> (7 - (i & 7))) & 1;
    case ET_INT8: return static_cast<const int8_t*>(d)[i];
    case ET_INT16: return static_cast<const int16_t*>(d)[i];
    case ET_INT32: return static_cast<const int32_t*>(d)[i];
    case ET_INT64: return static_cast<const int64_t*>(d)[i];
    default: return 0;
    }
}
inline uint32_t element_as_char(pocket* a, unsigned type, uint64_t i) {
    const void* d = pocket_data(a);
    switch (type) {
    case ET_WCHAR16: return static_cast<const uint16_t*>(d)[i];
    case ET_WCHAR32: return static_cast<const uint32_t*>(d)[i];
    default: return static_cast<const uint8_t*>(d)[i];
    }
}
inline double element_as_double(pocket* a, uint64_t i) { return static_cast<const double*>(pocket_data(a))[i]; }
inline const double* element_as_complex(pocket* a, uint64_t i) {
    return static_cast<const double*>(pocket_data(a)) + 2 * i;
}
inline const decQuad& element_as_decimal(pocket* a, uint64_t i) {
    return static_cast<const decQuad*>(pocket_data(a))[i];
}
inline bool is_char_type(unsigned t) {
    return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32;
}
