// Names of VARIANT types (the standard codes and this system's own pseudo
// types above 255), their reading back, the report of a failed conversion,
// interface names from the registry, and the calendar of OLE dates.
#pragma once
#include <cstdint>

#include "../platform/com/com_types.h"

// This system's own types, refining how a value looks on the APL side.
enum : uint32_t {
    VT_COLOR = 0x100, VT_HANDLE = 0x101, VT_COORD = 0x102, VT_PICTURE = 0x103, VT_FONT = 0x104,
    VT_UNSUPPORTED = 0x105, VT_STRUCTURE = 0x107, VT_COCLASS = 0x108, VT_BYTE = 0x109, VT_ISTR = 0x10A
};

struct vt_name_row {
    uint32_t code;
    const char16_t* name;
    uint32_t offer;   // 1 element types, 2 the array and 4 the by-reference modifier of the export page
};
extern const vt_name_row vt_names[];
extern const int vt_names_count;

const char16_t* vt_name(uint32_t code);
// "VT_PTR to VT_ARRAY of VT_I4"; valid until the next call.
const char16_t* vt_full_name(uint32_t word);
// A word to its code without regard to case; "to" and "of" give 0, others -1.
int32_t vt_code_of_name(const char16_t* word, uint32_t length);
// The words of a full name joined with OR; a word that is no type name goes
// to the object's type library (through the hook), else the result is -1.
int32_t vt_parse_type_text(int32_t object, const char16_t* text, void** type_info);
extern int32_t (*vt_library_type_hook)(int32_t object, const char16_t* name, uint32_t length, bool as_class,
                                        void** type_info);
// Nested vector of the names whose offer flags share a bit with mask; with
// mask bit 2 it starts with an empty text.
struct pocket;
pocket* vt_names_vector(uint32_t mask);
uint32_t vt_real_of_pseudo(uint32_t code);
// Writes text and the type's full name to the Status window; signals nothing.
void com_report_variant_type(const char* text, uint32_t word);
// The registry's name of an interface, else the IID in braces; valid until
// the next call.
const char16_t* interface_name_of_iid(const IID& iid);

// ---- calendar: day 1 is 1 January 1900; counts from 1 March 1600 ----
void day_number_to_date(int64_t count_since_march_1600, int32_t* year, int32_t* month0, int32_t* day);
// 0 when the date lies before 1 January 1600, else 1 with the day number.
int date_to_day_number(int32_t year, int32_t month, int32_t day, int64_t* out);
int64_t time_to_day_number(int64_t time);
int64_t day_number_to_time(int64_t day);
int valid_date(int32_t year, int32_t month, int32_t day);
// OLE date (days since 30 December 1899) to year month day hour minute
// second 0; false for dates before 1 January 1600 or beyond 32-bit days.
bool ole_date_fields(double date, int32_t out[7]);
