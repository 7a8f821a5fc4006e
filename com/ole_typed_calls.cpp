// Member calls of objects that describe themselves: before the call the
// arguments are checked against the member's declared parameters (their
// number, and integers against the range of their declared type), so a
// mistake is refused here rather than by the server; and the types the
// parameters declare, to which the arguments are then changed.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "../gui/gui_model.h"
#include "error.h"
#include "root.h"
#include "tlib_lookup.h"
#include "tlib_records.h"
#include "tlib_unload.h"

namespace {

// Objects whose interface is known, by number: the untyped calls skip the check at once.
std::vector<bool>& typed = *new std::vector<bool>;

bool is_text(word v) { return is_pocket_word(v) && gui_is_text(v); }

// A simple numeric scalar (or one-item array) as a double; false otherwise.
bool number_of(word v, double* out) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_element_count(p) != 1) return false;
    void* d = pocket_data(p);
    switch (pocket_type(p)) {
        case ET_BOOLEAN: *out = double(*static_cast<uint8_t*>(d) >> 7 & 1); return true;
        case ET_INT8: *out = *static_cast<int8_t*>(d); return true;
        case ET_INT16: *out = *static_cast<int16_t*>(d); return true;
        case ET_INT32: *out = *static_cast<int32_t*>(d); return true;
        case ET_INT64: *out = double(*static_cast<int64_t*>(d)); return true;
        case ET_FLOAT64: *out = *static_cast<double*>(d); return true;
        default: return false;
    }
}

// The range of a declared integer type; false for other types.
bool range_of(int code, double* lo, double* hi) {
    if (code & (TC_BYREF | TC_ARRAY)) return false;
    switch (code) {
        case VT_I1: *lo = -128, *hi = 127; return true;
        case VT_UI1: *lo = 0, *hi = 255; return true;
        case VT_I2: *lo = -32768, *hi = 32767; return true;
        case VT_UI2: *lo = 0, *hi = 65535; return true;
        case VT_I4: case VT_INT: *lo = -2147483648.0, *hi = 2147483647.0; return true;
        case VT_UI4: case VT_UINT: *lo = 0, *hi = 4294967295.0; return true;
        default: return false;
    }
}

// The index of the parameter named by the text, ignoring case; -1 for none.
int64_t parameter_named(pocket* names, uint64_t params, word text) {
    char32_t t[256];
    if (pocket_element_count(as_pocket(text)) >= 256) return -1;
    uint64_t n = gui_text(text, t, 256);
    for (uint64_t j = 0; j < params; j++) {
        char16_t name[256];
        uint64_t k = tlib_name_at(names, j + 1, name, 256);
        if (k != n || !k) continue;
        bool same = true;
        for (uint64_t i = 0; i < n && same; i++) {
            char32_t a = name[i], b = t[i];
            if (a >= u'a' && a <= u'z') a -= 32;
            if (b >= U'a' && b <= U'z') b -= 32;
            same = a == b;
        }
        if (same) return int64_t(j);
    }
    return -1;
}

// Whether the value fits the declared type of parameter j.
bool fits(pocket* params, uint64_t j, word value) {
    double lo, hi, x;
    return !(j < tlib_items(params) && range_of(tlib_item_code(params, j), &lo, &hi) && number_of(value, &x) &&
             (x < lo || x > hi));
}

// The node of the member of this kind (2 a get, 4 a put, else a method) that
// the type description holds under the name, filled in *l, or -1.
int typed_member_node(pocket* iface, const char16_t* name, uint16_t kind, tlib_lookup* l) {
    uint64_t len = 0;
    while (name[len]) len++;
    int node = kind == 2 ? LK_GETS : kind == 4 ? LK_PUTS : LK_METHODS;
    int bits = tlib_member_by_name(iface, name, len, l, false, true, nullptr);
    return bits & (node == LK_METHODS ? 1 : node == LK_GETS ? 2 : 4) ? node : -1;
}

}  // namespace

void ole_object_typed_set(int n, bool on) {
    if (n <= 0) return;
    if (typed.size() <= size_t(n)) typed.resize(size_t(n) + 1, false);
    typed[size_t(n)] = on;
}

bool ole_object_typed(int n) { return n > 0 && size_t(n) < typed.size() && typed[size_t(n)]; }

void ole_typed_check(int n, const char16_t* name, uint16_t kind, word* args, uint64_t skip) {
    pocket* iface = ole_object_interface(n);
    if (!iface || !name) return;
    tlib_lookup l;
    gc_frame_push(&l);
    int node = typed_member_node(iface, name, kind, &l);
    if (node < 0) {
        tlib_lookup_release(&l);
        return;
    }
    pocket* table = lk_table(&l, node);
    uint64_t entry = lk_index(&l, node);
    pocket* params = tlib_entry_params(table, entry);
    pocket* names = tlib_entry_names(table, entry);
    uint64_t declared = 0;
    bool vararg = false;
    for (uint64_t j = 0; j < tlib_items(params); j++) {
        if (!(tlib_item_flags(params, j) & PARAMFLAG_FRETVAL)) declared++;
        if (tlib_item_flags(params, j) & 0x8000) vararg = true;
    }
    word value = args ? *args : 0;
    if (kind == 4) {
        // a put: the value is its last parameter
        bool ok = !(value && declared) || fits(params, declared - 1, value);
        tlib_lookup_release(&l);
        if (!ok) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
        return;
    }
    bool whole = value && (!is_pocket_word(value) || pocket_kind_of(as_pocket(value)) != KIND_NESTED_ARRAY ||
                           pocket_rank(as_pocket(value)) != 1);
    uint64_t items = !value ? 0 : whole ? 1 : pocket_element_count(as_pocket(value));
    uint64_t n_args = items > skip ? items - skip : 0;
    if (whole && skip) n_args = 0;
    uint64_t positional = 0;
    bool ok = true;
    for (uint64_t i = 0; i < n_args && ok; i++) {
        word item = whole ? value : gui_items(value)[skip + i];
        // a pair whose first item names a parameter is a named argument
        int64_t j = -1;
        if (!whole && is_pocket_word(item) && pocket_kind_of(as_pocket(item)) == KIND_NESTED_ARRAY &&
            pocket_rank(as_pocket(item)) == 1 && pocket_element_count(as_pocket(item)) == 2 &&
            is_text(gui_items(item)[0]))
            j = parameter_named(names, tlib_items(params), gui_items(item)[0]);
        if (j >= 0) {
            ok = fits(params, uint64_t(j), gui_items(item)[1]);
            continue;
        }
        ok = fits(params, positional, item);
        positional++;
    }
    tlib_lookup_release(&l);
    if (!ok) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    if (positional > declared && !vararg) signal_error(ERR_LENGTH, 0, 0, "ocxclass", __LINE__);
}

namespace {

// The types an argument is changed to; others (VARIANT, objects, arrays,
// references, a library's own types) take the value as it comes.
bool coerced_type(int code) {
    switch (code) {
        case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
        case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_BOOL: case VT_BSTR: case VT_DATE: case VT_CY:
            return true;
        default: return false;
    }
}

}  // namespace

uint32_t ole_typed_param_types(int n, const char16_t* name, uint16_t kind, VARTYPE* out, uint32_t room) {
    pocket* iface = ole_object_interface(n);
    if (!iface || !name) return 0;
    tlib_lookup l;
    gc_frame_push(&l);
    int node = typed_member_node(iface, name, kind, &l);
    uint32_t k = 0;
    if (node >= 0) {
        pocket* params = tlib_entry_params(lk_table(&l, node), lk_index(&l, node));
        for (uint64_t j = 0; j < tlib_items(params) && k < room; j++) {
            if (tlib_item_flags(params, j) & PARAMFLAG_FRETVAL) continue;
            int code = tlib_item_code(params, j);
            out[k++] = coerced_type(code) ? VARTYPE(code) : VARTYPE(VT_EMPTY);
        }
    }
    tlib_lookup_release(&l);
    return k;
}
