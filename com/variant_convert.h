// Values between COM and APL: VARIANTs (and SAFEARRAYs) into arrays, the
// object wrapper's entry, and the decimal and date pieces they share.
#pragma once
#include <cstdint>

#include "../platform/com/com_types.h"
#include "decquad.h"
#include "pocket.h"

// The converted array goes into *slot (expected empty), written only on
// success. param: the type information of the parameter, or null (every
// caller passes null today: none reads a member's type node to hand over, so a
// declared alias type never reaches here and is not turned into VT_USERDEFINED).
void variant_to_array(word* slot, const VARIANT* v, const void* param, int32_t wrap_flags, int32_t passed,
                      int32_t thread_flag);
// The scalar 0 for null, else the interface wrapped as an object; a refused
// wrap releases the interface and signals DOMAIN ERROR.
void interface_to_array(word* slot, IDispatch* d, const void* param, int32_t wrap_flags);
// 7-item vector year month day hour minute second 0; DOMAIN ERROR before
// 1 January 1600.
void ole_date_to_ts(word* slot, double date);
decQuad decimal_from_win32(const DECIMAL& d);

// Rows of the conversion table (one per type code).
extern const int variant_converter_rows;

// The elements of a SAFEARRAY of element type vt as an array.
void safearray_to_array(word* slot, SAFEARRAY* a, uint32_t vt, int32_t thread_flag);

// Wraps a dispatch interface as an object of the workspace (its reference
// moves into the object); 0 when it cannot be wrapped.
int ole_object_wrap(word* slot, IDispatch* d, int32_t wrap_flags);

// Filled by the cross-thread dispatch: the interface as a proxy's object.
extern void (*dispatch_request_interface)(word* slot, IDispatch* d);

// An object namespace for an interface found inside another object's value
// (its reference moves into the object); 0 when it cannot be made.
int ole_child_object_create(word* slot, IDispatch* d);

// ---- arrays out to COM ----
// Fills *out as the type word already in out->vt asks (with its flags);
// errors are signalled. param: type information, or null.
void variant_from_array(word* slot, VARIANT* out, const void* param, int32_t passed);
// Frees what a conversion put in v (strings, arrays, references; VT_LPSTR
// and VT_LPWSTR text only when free_text is set).
void variant_clear_converted(VARIANT* v, int free_text);
// A decimal as currency or an OLE decimal through its text; 0 when the
// system cannot change the text.
int decimal_to_currency(const decQuad& d, CY* out);
int decimal_to_ole_decimal(const decQuad& d, DECIMAL* out);
// A new SAFEARRAY of the array; *vt 0xFFFF asks for the automatic choice and
// is written back. Null with *error set when it cannot be made.
SAFEARRAY* safearray_from_array(word* slot, uint32_t* vt, uint32_t* error);
// The element type chosen for an array; 0 when none can be.
uint32_t safearray_auto_vartype(pocket* p);
// A new string of the array's characters (a matrix in ravel order).
BSTR ocx_prop_from_array(pocket* p);
// OLE date of year month day hour minute second; 0 before 1 January 1600.
int ole_date_from_parts(double* out, const int32_t parts[6]);

// The interface behind a namespace that is an object (AddRef'd), or null;
// the interface a number given out as a handle stands for (AddRef'd), or
// null; the interface of the GUI object a name gives, or null.
IDispatch* ole_dispatch_of_namespace(pocket* ns);
IDispatch* ole_dispatch_of_handle(uint64_t handle);
// The number an interface is given out as (a reference kept with it).
uint64_t ole_handle_of(IDispatch* d);
IDispatch* ole_dispatch_of_name(pocket* name);
