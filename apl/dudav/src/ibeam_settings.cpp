// The setting and inspection I-beams: each setting answers the value in force
// before the call and then stores the new one; the inspection services show
// an internal table or the bytes of an array.
#include "elemread.h"
#include "accessor.h"
#include "config.h"
#include "display.h"
#include "dmx.h"
#include "error.h"
#include "ibeam.h"
#include "linerender.h"
#include "names.h"
#include "root.h"
#include "sysnames.h"
#include "sysvars.h"
#include "tokens.h"
#include "idiom.h"

// Workspace-root slots of this family: the option word (a small number held
// in the slot itself, bits 1-3 the compile modes; the heap walk passes over
// slot 33) and the two-item table read by the COM conversions (a pocket, in
// a slot the heap walk visits).
constexpr int RS_OPTION_WORD = 33;
constexpr int RS_VARIANT_TABLE = 43;

uint32_t session_switch_word = 0;           // 2328: read by the session window
int32_t ibeam_10000_cell = 0;                // 10000: read by nothing
static uint32_t root_object_stand_in = 0;    // 2401: the root GUI object's word
uint32_t (*root_object_word_swap_hook)(uint32_t value) = nullptr;
void (*gui_tables_ibeam_hook)(int selector) = nullptr;

namespace {

const char16_t* const coordinate_units[] = {u"Prop", u"Pixel", u"Inherit", u"User", u"Cell", u"ScaledPixel", u"RealPixel"};
int default_pixel_type = -1;   // index into coordinate_units; -1 until read

void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

// The first element of Rarg as a 32-bit integer; false when it has none.
bool first_element(int32_t* out) {
    word v = Rarg.pocket;
    if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v))) signal_error(ERR_DOMAIN, 0, 0, "ibeam", __LINE__);
    if (pocket_element_count(as_pocket(v)) == 0) return false;
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(v)));
    accessor a;
    acc_init_target_msg(&a, &hold.pocket, TARGET_INTEGER, 0);
    int64_t x = a.value.i64;
    temps_pop(&hold);
    release_slot(&hold.pocket);
    if (x < INT32_MIN || x > INT32_MAX) signal_error(ERR_DOMAIN, 0, 0, "ibeam", __LINE__);
    *out = int32_t(x);
    return true;
}

bool has_left() { return is_pocket_word(Larg.pocket); }

// 10: the longest number text written without an exponent.
void code_e_magnitude_ibeam() {
    int32_t previous = code_e_magnitude_setting();
    int32_t v;
    bool given = first_element(&v);
    set_result(scalar_int_array(previous));
    if (given) set_code_e_magnitude(v);
}

// 511: the thread's ⎕DMX record is dropped, and for n other than ¯1 remade
// with the error number n.
void dmx_error_number_ibeam() {
    int32_t n;
    bool given = first_element(&n);
    set_result(add_ref(shared_one()));
    if (given) dmx_set_error(n);
}

// 600: the trap flags.
void trap_flags_ibeam() {
    int32_t v;
    bool given = first_element(&v);
    set_result(unsigned_to_scalar(trap_flags));
    if (given) trap_flags = uint32_t(v);
}

// 700: the browse flag of a namespace (bit 31 of its flags word).
void browse_flag_ibeam() {
    pocket* ns = space_of_ref(Rarg.pocket);
    if (!ns || !is_namespace_pocket(ns)) signal_error(ERR_DOMAIN, 0, 0, "ibeam", __LINE__);
    int32_t set = -1;
    if (has_left()) {
        set = ibeam_scalar_int(Larg.pocket, 41);
        if (set != 0 && set != 1) signal_error(ERR_DOMAIN, 0, 0, "ibeam", __LINE__);
    }
    ns = space_of_ref(Rarg.pocket);
    constexpr uint64_t browse_bit = uint64_t(1) << 31;
    bool previous = (ns_flags(ns) & browse_bit) != 0;
    if (set == 1) ns_flags(ns) |= browse_bit;
    if (set == 0) ns_flags(ns) &= ~browse_bit;
    set_result(add_ref(previous ? shared_one() : shared_zero()));
}

// 2035: the default pixel type; only ScaledPixel and RealPixel are accepted.
void pixel_type_ibeam() {
    if (default_pixel_type < 0) {
        default_pixel_type = 6;
        const char16_t* p = config_value(u"TAVREL_PIXEL_TYPE");
        for (int k = 0; p && k < 7; k++) {
            const char16_t* a = p;
            const char16_t* b = coordinate_units[k];
            while (*a && *a == *b) a++, b++;
            if (!*a && !*b) default_pixel_type = k;
        }
    }
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!r || pocket_kind_of(r) != KIND_SIMPLE_ARRAY || !(element_type_table[pocket_type(r)].class_bits & ETC_CHAR))
        signal_error(ERR_DOMAIN, 0, 0, "ibeam", __LINE__);
    if (pocket_rank(r) != 1) signal_error(ERR_RANK, 0, 0, "ibeam", __LINE__);
    uint64_t n = r->w[0] > 255 ? 255 : r->w[0];
    int chosen = -1;
    for (int k = 5; k < 7 && n; k++) {
        const char16_t* name = coordinate_units[k];
        uint64_t i = 0;
        for (; i < n && name[i]; i++)
            if (pocket_char(r, i) != uint32_t(name[i])) break;
        if (i == n && !name[i] && r->w[0] == n) chosen = k;
    }
    if (chosen < 0) signal_error(ERR_DOMAIN, 0, 0, "ibeam", __LINE__);
    pocket* previous = wide_string_array(coordinate_units[default_pixel_type]);
    set_result(previous);
    default_pixel_type = chosen;
}

// 2041: item 1 or 2 of the workspace's two-item table; the left argument
// (or nothing) takes its place.
void variant_table_ibeam() {
    int32_t k = ibeam_scalar_int(Rarg.pocket, 42);
    if (k != 1 && k != 2) signal_error(ERR_DOMAIN, 0, 0, "ibeam", __LINE__);
    if (!is_pocket_word(root_slot(RS_VARIANT_TABLE))) {
        pocket* t = pocket_alloc(ET_NESTED, 1, 2);
        root_slot(RS_VARIANT_TABLE) = as_word(t);
    }
    word* item = &static_cast<word*>(pocket_data(as_pocket(root_slot(RS_VARIANT_TABLE))))[k - 1];
    word previous = *item;
    *item = 0;
    if (has_left()) *item = as_word(add_ref(as_pocket(Larg.pocket)));
    release_register(Rslt);
    Rslt.pocket = previous;   // the table's reference moves to the result
}

// 2328: the session switch word.
void session_switch_ibeam() {
    int32_t v = ibeam_first_int(0);
    set_result(unsigned_to_scalar(session_switch_word));
    session_switch_word = uint32_t(v);
}

// 2400: the workspace option word; the new value is 0 or 1 and replaces the
// whole word, compile modes included.
void option_word_ibeam() {
    int32_t v = 0;
    if (!first_element(&v)) signal_error(ERR_DOMAIN, 0, 0, "ibeam", __LINE__);
    if (v < 0 || v > 1) signal_error(ERR_DOMAIN, 0, 0, "ibeam", __LINE__);
    uint64_t previous = root_slot(RS_OPTION_WORD);
    set_result(unsigned_to_scalar(previous));
    root_slot(RS_OPTION_WORD) = uint64_t(v);
}

// 2401: the Boolean word of the root GUI object; our stand-in keeps it while
// the GUI has no record of its own, so it reads and sets.
void root_object_ibeam() {
    int32_t v = ibeam_scalar_int(Rarg.pocket, 42);
    if (uint32_t(v) > 1) signal_error(ERR_DOMAIN, 0, 0, "ibeam", __LINE__);
    uint32_t previous;
    if (root_object_word_swap_hook) {
        previous = root_object_word_swap_hook(uint32_t(v));
    } else {
        previous = root_object_stand_in;
        root_object_stand_in = uint32_t(v);
    }
    set_result(scalar_int_array(int32_t(previous)));
}

// 10000: an integer cell.
void cell_10000_ibeam() {
    int32_t v = ibeam_scalar_int(Rarg.pocket, 42);
    set_result(scalar_int_array(ibeam_10000_cell));
    ibeam_10000_cell = v;
}

// 1234: the data bytes of float64, complex or decimal arrays as lower-case
// hexadecimal, two digits a byte in memory order.
void hex_bytes_ibeam() {
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!r || pocket_kind_of(r) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "ibeam", __LINE__);
    unsigned t = pocket_type(r);
    if (t != ET_FLOAT64 && t != ET_CMPX && t != ET_DECF_DPD) signal_error(ERR_DOMAIN, 0, 0, "ibeam", __LINE__);
    unsigned size = element_type_table[t].bytes;
    unsigned rank = pocket_rank(r);
    uint64_t shape[15];
    for (unsigned k = 0; k < rank; k++) shape[k] = r->w[k];
    if (rank == 0) shape[0] = 1;
    unsigned rr = rank ? rank : 1;
    shape[rr - 1] = checked_multiply(shape[rr - 1], 2 * size);
    pocket* res = pocket_alloc_shaped(ET_WCHAR8, rr, shape);
    set_result(res);
    r = as_pocket(Rarg.pocket);
    uint64_t bytes = pocket_element_count(r) * size;
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(r));
    uint8_t* o = static_cast<uint8_t*>(pocket_data(res));
    static const char digits[] = "0123456789abcdef";
    for (uint64_t i = 0; i < bytes; i++) {
        o[2 * i] = uint8_t(digits[d[i] >> 4]);
        o[2 * i + 1] = uint8_t(digits[d[i] & 15]);
    }
}

// A nested vector of n texts made by text(i, buffer).
void text_list(uint64_t n, const char16_t* (*text)(uint64_t i)) {
    pocket* v = pocket_alloc(ET_NESTED, 1, n);
    set_result(v);
    for (uint64_t i = 0; i < n; i++) {
        pocket* t = wide_string_array(text(i));
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[i] = as_word(t);
    }
}

uint64_t colon_keywords[CTL_KEYWORD_COUNT];
uint64_t colon_keyword_count;
const char16_t* colon_keyword(uint64_t i) { return ctl_keyword_table[colon_keywords[i]].typed; }

uint64_t system_functions[SYSTEM_NAME_COUNT];
uint64_t system_function_count;
char16_t quad_name_buffer[SYSTEM_NAME_MAX_LENGTH + 2];
const char16_t* quad_name(uint64_t i) {
    const char16_t* n = system_name_table[system_functions[i]].name;
    quad_name_buffer[0] = u'⎕';
    unsigned k = 0;
    for (; n[k] && k < SYSTEM_NAME_MAX_LENGTH; k++) quad_name_buffer[k + 1] = n[k];
    quad_name_buffer[k + 1] = 0;
    return quad_name_buffer;
}

// 2031: internal tables as arrays. The GUI event and property tables (0, 5)
// come through the GUI's hook.
void tables_ibeam() {
    int32_t k = ibeam_scalar_int(Rarg.pocket, 42);
    switch (k) {
    case 2: {
        ibeam_service s = ibeam_installed(510);
        if (!s) signal_error(ERR_NONCE, 0, 0, "ibeam", __LINE__);
        s();
        return;
    }
    case 3:
        colon_keyword_count = 0;
        for (uint64_t i = 0; i < CTL_KEYWORD_COUNT; i++) {
            const char16_t* t = ctl_keyword_table[i].typed;
            if (t && t[0] == u':') colon_keywords[colon_keyword_count++] = i;
        }
        text_list(colon_keyword_count, colon_keyword);
        return;
    case 4: sysvar_slot_names(); return;
    case 6: primitive_glyph_list(); return;
    case 7:
        system_function_count = 0;
        for (uint64_t i = 0; i < SYSTEM_NAME_COUNT; i++)
            if (system_name_table[i].cls == SYSNAME_FUNCTION && system_name_table[i].value >= 256)
                system_functions[system_function_count++] = i;
        text_list(system_function_count, quad_name);
        return;
    case 1: idiom_pattern_list(); return;
    case 0: case 5:
        if (!gui_tables_ibeam_hook) signal_error(ERR_NONCE, 0, 0, "ibeam", __LINE__);
        gui_tables_ibeam_hook(k);
        return;
    default: signal_error(ERR_DOMAIN, 0, 0, "ibeam", __LINE__);
    }
}

}  // namespace

pocket* variant_substitute(int k) {
    word t = root_slot(RS_VARIANT_TABLE);
    if (!is_pocket_word(t) || (k != 1 && k != 2)) return nullptr;
    word v = static_cast<word*>(pocket_data(as_pocket(t)))[k - 1];
    return is_pocket_word(v) ? as_pocket(v) : nullptr;
}

void ibeam_settings_install() {
    ibeam_install(10, code_e_magnitude_ibeam);
    ibeam_install(511, dmx_error_number_ibeam);
    ibeam_install(600, trap_flags_ibeam);
    ibeam_install(700, browse_flag_ibeam);
    ibeam_install(1234, hex_bytes_ibeam);
    ibeam_install(2031, tables_ibeam);
    ibeam_install(2035, pixel_type_ibeam);
    ibeam_install(2041, variant_table_ibeam);
    ibeam_install(2328, session_switch_ibeam);
    ibeam_install(2400, option_word_ibeam);
    ibeam_install(2401, root_object_ibeam);
    ibeam_install(10000, cell_10000_ibeam);
}
