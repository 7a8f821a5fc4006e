// ⎕VFI, verify and fix input: fields of text read as numbers.
#pragma once
#include <cstdint>
#include "numread.h"

// Rarg (and Larg, the separators, for the dyadic form) -> Rslt: validity
// per field and the numbers.
void quad_vfi_monadic();
void quad_vfi_dyadic();

// The result being built, shared by the entry and the walkers of each
// character width. The addresses are taken after the result's allocation:
// nothing allocates in the workspace while fields are read.
struct vfi_output {
    unsigned type;        // ET_FLOAT64, ET_CMPX or ET_DECF_DPD
    int mode;             // reading mode: 645 or 1287
    bool restarted;       // a second restart request makes the field invalid
    int8_t* valid;
    uint8_t* numbers;
    uint64_t* valid_length;
    uint64_t* numbers_length;
};
constexpr int VFI_STORED = 0, VFI_RESTART_DECIMAL = 1, VFI_RESTART_COMPLEX = 2;

// Allocates Rslt for count fields of out->type, both items of length 0, and
// fills in the addresses.
void vfi_result_alloc(vfi_output* out, uint64_t count);
// Appends one field: a valid one with the value v, else the zero of the
// result type. Returns VFI_STORED, or a restart request (nothing appended).
int vfi_store(vfi_output* out, bool valid, const parsed_number* v);

// The walkers, one per character width: 0 done, or the restart request.
int vfi_blank_fields8(vfi_output* out);
int vfi_blank_fields16(vfi_output* out);
int vfi_blank_fields32(vfi_output* out);
int vfi_list_fields8(vfi_output* out);
int vfi_list_fields16(vfi_output* out);
int vfi_list_fields32(vfi_output* out);
