// ⎕VFI: argument checks, the result's allocation and storing, and the restart
// in a wider result type when a field needs one.
#include "quadvfi.h"
#include <cstring>
#include "dec_power.h"
#include "decquad.h"
#include "error.h"
#include "pocket.h"
#include "root.h"
#include "sysvars.h"
#include "text.h"

// Builds a nested pair, validity flags and numbers, from the text in Rarg. The entry checks the
// arguments and picks a walker for the character width; the walker counts the fields, calls
// vfi_result_alloc, then vfi_store field by field. A number that does not suit the result type
// makes vfi_store return a request, which the walker passes back, and the entry runs the whole
// walk again with another type. The vfi_output record is the state they share, and its lengths
// double as the count of fields stored so far.
static const char SRC[] = "quadvfi";

void vfi_result_alloc(vfi_output* out, uint64_t count) {
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, 2));
    pocket* valid = pocket_alloc(ET_INT8, 1, count);
    // Room is taken for count elements but the length starts at 0; vfi_store raises it, so
    // appending needs no allocation.
    valid->w[0] = 0;
    static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[0] = as_word(valid);
    // held in its narrowest type while the numbers are allocated
    valid->flags |= FLAG_SQUEEZED;
    pocket* numbers = pocket_alloc(out->type, 1, count);
    numbers->w[0] = 0;
    // Allocating the numbers may have moved the earlier pockets, so they are found again from Rslt
    // before any address is kept.
    word* items = static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)));
    items[1] = as_word(numbers);
    valid = as_pocket(items[0]);
    valid->flags &= ~FLAG_SQUEEZED;
    out->valid = static_cast<int8_t*>(pocket_data(valid));
    out->numbers = static_cast<uint8_t*>(pocket_data(numbers));
    out->valid_length = &valid->w[0];
    out->numbers_length = &numbers->w[0];
}

int vfi_store(vfi_output* out, bool valid, const parsed_number* v) {
    uint64_t k = *out->numbers_length;
    // A null v with valid set is an empty list field: it skips the type tests and is stored as a
    // valid 0.
    if (valid && v) {
        int request = VFI_STORED;
        // ET_CMPX is set only by a restart, so a decimal value met in a complex result always ends
        // as an invalid field.
        if (v->kind == ET_CMPX && out->type != ET_CMPX) request = VFI_RESTART_COMPLEX;
        else if (v->kind == ET_DECF_DPD && out->type == ET_FLOAT64) request = VFI_RESTART_DECIMAL;
        else if (v->kind == ET_DECF_DPD && out->type == ET_CMPX) request = VFI_RESTART_COMPLEX;
        else if (v->kind == ET_FLOAT64 && out->type == ET_DECF_DPD) signal_error(ERR_NONCE, 0, 0, SRC, 125);
        else if (v->kind != ET_FLOAT64 && v->kind != ET_CMPX && v->kind != ET_DECF_DPD)
            signal_error(ERR_NONCE, 0, 0, SRC, 157);
        if (request != VFI_STORED) {
            if (!out->restarted) return request;
            valid = false;  // only one restart: the field counts as out of range
        }
    }
    uint8_t* at = out->numbers;
    // Element k = 3 starts at byte 24 for floats, but at byte 48 for complex and decimal numbers.
    switch (out->type) {
        case ET_FLOAT64: {
            double x = valid && v ? v->re : 0.0;
            memcpy(at + 8 * k, &x, 8);
            break;
        }
        case ET_CMPX: {
            double re = valid && v ? v->re : 0.0, im = valid && v ? v->im : 0.0;
            memcpy(at + 16 * k, &re, 8);
            memcpy(at + 16 * k + 8, &im, 8);
            break;
        }
        default: {
            decQuad z = dq_zero();
            uint64_t d[2] = {z.lo, z.hi};
            memcpy(at + 16 * k, valid && v ? v->dec : d, 16);
            break;
        }
    }
    out->valid[k] = valid ? 1 : 0;
    *out->valid_length = k + 1;
    *out->numbers_length = k + 1;
    return VFI_STORED;
}

using vfi_walker = int (*)(vfi_output*);

static void quad_vfi(bool dyadic) {
    if (!vfi_number_syntax) vfi_number_syntax = complex_as_v12() ? &apl_real_syntax : &apl_number_syntax;
    if (!is_pocket_word(Rarg.pocket) || !is_simple_char_array(as_pocket(Rarg.pocket)))
        signal_error(ERR_DOMAIN, 0, 0, SRC, 208);
    if (pocket_rank(as_pocket(Rarg.pocket)) > 1) signal_error(ERR_RANK, 0, 0, SRC, 210);
    if (dyadic) {
        // Separators are compared as 32-bit characters whatever the width of Rarg.
        char_array_convert(&Larg.pocket, ET_WCHAR32, false);
        if (!is_pocket_word(Larg.pocket) || !is_simple_char_array(as_pocket(Larg.pocket)) ||
            pocket_type(as_pocket(Larg.pocket)) != ET_WCHAR32)
            signal_error(ERR_DOMAIN, 0, 0, SRC, 215);
        if (pocket_rank(as_pocket(Larg.pocket)) > 1) signal_error(ERR_RANK, 0, 0, SRC, 217);
    }
    static const vfi_walker blank[] = {vfi_blank_fields8, vfi_blank_fields16, vfi_blank_fields32};
    static const vfi_walker list[] = {vfi_list_fields8, vfi_list_fields16, vfi_list_fields32};
    unsigned type = pocket_type(as_pocket(Rarg.pocket));
    int width = type == ET_CHAR8 || type == ET_WCHAR8 ? 0 : type == ET_WCHAR16 ? 1 : type == ET_WCHAR32 ? 2 : -1;
    if (width < 0) signal_error(ERR_NONCE, 0, 0, SRC, dyadic ? 233 : 254);
    vfi_walker walk = dyadic ? list[width] : blank[width];

    vfi_output out{};
    bool decimal = current_fr() == 1287;
    out.type = decimal ? ET_DECF_DPD : ET_FLOAT64;
    out.mode = decimal ? NUMREAD_DECIMAL : NUMREAD_FLOAT;
    int request = walk(&out);
    // Fields already stored are dropped and read again from the first, as the element type and
    // reading mode both change.
    if (request != VFI_STORED) {
        release_register(Rslt);
        out.restarted = true;
        out.type = request == VFI_RESTART_COMPLEX ? ET_CMPX : ET_DECF_DPD;
        out.mode = request == VFI_RESTART_COMPLEX ? NUMREAD_FLOAT : NUMREAD_DECIMAL;
        // The answer can be ignored: with restarted set, vfi_store returns no further request.
        walk(&out);
    }
}

void quad_vfi_monadic() { quad_vfi(false); }
void quad_vfi_dyadic() { quad_vfi(true); }
