// Member calls of objects that describe themselves: before the call the
// arguments are checked against the member's declared parameters (their
// number, and integers against the range of their declared type), so a
// mistake is refused here rather than by the server; and the types the
// parameters declare, to which the arguments are then changed.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "../gui/gui_model.h"
#include "error.h"
#include "heap.h"
#include "root.h"
#include "tlib_lookup.h"
#include "tlib_records.h"
#include "tlib_unload.h"
#include "elemread.h"

extern uint64_t gui_other_stores;   // gui_other_props.cpp: moves on at every store

namespace {

// Objects whose interface is known, by number: the untyped calls skip the check at once.
std::vector<uint8_t>& typed = *new std::vector<uint8_t>;

bool is_text(word v) { return is_pocket_word(v) && gui_is_text(v); }

// A simple numeric scalar (or one-item array) as a double; false otherwise.
bool number_of(word v, double* out) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_element_count(p) != 1) return false;
    // characters read as NaN: no number
    *out = element_double(pocket_data(p), pocket_type(p), 0, __builtin_nan(""));
    return *out == *out;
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
        // the 32-bit pattern goes under the unsigned type: ¯1 is 4294967295
        case VT_UI4: case VT_UINT: *lo = -2147483648.0, *hi = 4294967295.0; return true;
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

// Whether the value fits a parameter of the declared type code.
bool fits_code(int code, word value) {
    double lo, hi, x;
    // a fraction goes truncated, as the conversion reads it
    return !(range_of(code, &lo, &hi) && number_of(value, &x) && (std::trunc(x) < lo || std::trunc(x) > hi));
}

// Whether the value fits the declared type of parameter j.
bool fits(pocket* params, uint64_t j, word value) {
    return j >= tlib_items(params) || fits_code(tlib_item_code(params, j), value);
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

// What a member declares, kept between calls: a client calls the same few
// members over and over, and finding one among the records cost more than
// the call. A row stands while the object, its kept properties, the records
// and the heap stand still.
constexpr int TYPED_ROWS = 8;              // tuned: members called in turn
constexpr uint32_t TYPED_NAME_UNITS = 32;  // longer names are looked up each time
constexpr uint32_t TYPED_PARAMS = 16;      // members with more are looked up each time

struct typed_row {
    int n;
    int32_t serial;
    // the object table's stamp when n was last seen to be this object: while
    // it stands the serial need not be read again
    uint64_t table;
    uint64_t stores, records, epoch;
    uint16_t kind;
    uint32_t length;
    char16_t name[TYPED_NAME_UNITS];
    bool found;       // the interface declares the member
    uint32_t params;  // its parameters' codes
    int16_t code[TYPED_PARAMS];
    // read from them: the parameters an argument can fill, whether any
    // number may follow, and the types the arguments are changed to
    uint32_t declared, types;
    bool vararg;
    VARTYPE type[TYPED_PARAMS];
    // whether any parameter has a range to check, or a type to change to
    bool ranged, coerces;
};
typed_row typed_rows[TYPED_ROWS];

VARTYPE coerced_vartype(int code);

int32_t serial_of(int n) {
    int32_t* h = gui_head(n);
    return h ? h[H_SERIAL] : -1;
}

// The row of the member, read again when it no longer stands; null when
// the member cannot be kept in a row.
// Whether the row holds the name (ended by U+0000).
bool holds_name(const typed_row& r, const char16_t* name) {
    for (uint32_t i = 0; i < r.length; i++)
        if (r.name[i] != name[i]) return false;
    return name[r.length] == 0;
}

const typed_row* typed_member(int n, const char16_t* name, uint16_t kind) {
    if (!name[0]) return nullptr;
    typed_row& r = typed_rows[(uint32_t(n) * 31u + name[0] * 7u + kind) % TYPED_ROWS];
    if (r.n == n && r.kind == kind && r.stores == gui_other_stores && r.records == tlib_records_epoch &&
        r.epoch == g_code_epoch && holds_name(r, name)) {
        if (r.table == gui_table_stamp) return &r;
        if (r.serial == serial_of(n)) {
            r.table = gui_table_stamp;
            return &r;
        }
    }
    int32_t serial = serial_of(n);
    uint64_t table = gui_table_stamp;
    uint32_t length = 0;
    while (name[length] && length < TYPED_NAME_UNITS) length++;
    if (length >= TYPED_NAME_UNITS) return nullptr;
    r.n = 0;
    pocket* iface = ole_object_interface(n);
    bool found = false;
    uint32_t params = 0;
    int16_t code[TYPED_PARAMS];
    uint16_t flags[TYPED_PARAMS];
    if (iface) {
        tlib_lookup l;
        gc_frame_push(&l);
        int node = typed_member_node(iface, name, kind, &l);
        if (node >= 0) {
            found = true;
            pocket* list = tlib_entry_params(lk_table(&l, node), lk_index(&l, node));
            uint64_t k = tlib_items(list);
            if (k > TYPED_PARAMS) {
                tlib_lookup_release(&l);
                return nullptr;
            }
            for (uint64_t j = 0; j < k; j++) code[j] = tlib_item_code(list, j), flags[j] = tlib_item_flags(list, j);
            params = uint32_t(k);
        }
        tlib_lookup_release(&l);
    }
    r.serial = serial;
    r.table = table;
    r.kind = kind;
    r.length = length;
    memcpy(r.name, name, length * sizeof(char16_t));
    r.found = found;
    r.params = params;
    memcpy(r.code, code, params * sizeof(int16_t));
    r.declared = r.types = 0;
    r.vararg = r.ranged = r.coerces = false;
    for (uint32_t j = 0; j < params; j++) {
        double lo, hi;
        if (range_of(code[j], &lo, &hi)) r.ranged = true;
        if (flags[j] & 0x8000) r.vararg = true;
        if (flags[j] & PARAMFLAG_FRETVAL) continue;
        r.declared++;
        r.type[r.types] = coerced_vartype(code[j]);
        if (r.type[r.types++] != VT_EMPTY) r.coerces = true;
    }
    // what the look-up read stands from here on
    r.stores = gui_other_stores;
    r.records = tlib_records_epoch;
    r.epoch = g_code_epoch;
    r.n = n;
    return &r;
}

bool is_named_pair(word item) {
    return is_pocket_word(item) && pocket_kind_of(as_pocket(item)) == KIND_NESTED_ARRAY &&
           pocket_rank(as_pocket(item)) == 1 && pocket_element_count(as_pocket(item)) == 2 &&
           is_text(gui_items(item)[0]);
}

// The check of a kept row for arguments that name no parameter: 0 when
// they fit, else the error; *named when one names a parameter.
int row_check(const typed_row& r, uint16_t kind, word value, uint64_t skip, bool* named) {
    *named = false;
    uint64_t declared = r.declared;
    if (kind == 4)
        return !(value && declared) || declared - 1 >= r.params || fits_code(r.code[declared - 1], value)
                   ? 0 : int(ERR_DOMAIN);
    bool whole = value && (!is_pocket_word(value) || pocket_kind_of(as_pocket(value)) != KIND_NESTED_ARRAY ||
                           pocket_rank(as_pocket(value)) != 1);
    uint64_t items = !value ? 0 : whole ? 1 : pocket_element_count(as_pocket(value));
    uint64_t n_args = items > skip ? items - skip : 0;
    if (whole && skip) n_args = 0;
    // nothing to check in one argument where no parameter has a range
    if (whole && !r.ranged) return n_args > declared && !r.vararg ? int(ERR_LENGTH) : 0;
    for (uint64_t i = 0; i < n_args; i++) {
        word item = whole ? value : gui_items(value)[skip + i];
        if (!whole && is_named_pair(item)) {
            *named = true;
            return 0;
        }
        if (i < r.params && !fits_code(r.code[i], item)) return int(ERR_DOMAIN);
    }
    return n_args > declared && !r.vararg ? int(ERR_LENGTH) : 0;
}

}  // namespace

void ole_object_typed_set(int n, bool on) {
    if (n <= 0) return;
    if (typed.size() <= size_t(n)) typed.resize(size_t(n) + 1, 0);
    typed[size_t(n)] = on;
}

bool ole_object_typed(int n) { return n > 0 && size_t(n) < typed.size() && typed[size_t(n)] != 0; }

uint32_t ole_typed_check(int n, const char16_t* name, uint16_t kind, word* args, uint64_t skip, VARTYPE* types,
                         uint32_t room) {
    if (!name) return 0;
    uint32_t k = 0;
    if (const typed_row* r = typed_member(n, name, kind)) {
        if (!r->found) return 0;
        // the types change nothing when none is one to change to
        k = !r->coerces ? 0 : r->types < room ? r->types : room;
        memcpy(types, r->type, k * sizeof(VARTYPE));
        bool named = false;
        int error = row_check(*r, kind, args ? *args : 0, skip, &named);
        if (!named) {
            if (error) signal_error(error, 0, 0, "ocxclass", __LINE__);
            return k;
        }
    }
    pocket* iface = ole_object_interface(n);
    if (!iface) return 0;
    tlib_lookup l;
    gc_frame_push(&l);
    int node = typed_member_node(iface, name, kind, &l);
    if (node < 0) {
        tlib_lookup_release(&l);
        return 0;
    }
    pocket* table = lk_table(&l, node);
    uint64_t entry = lk_index(&l, node);
    pocket* params = tlib_entry_params(table, entry);
    pocket* names = tlib_entry_names(table, entry);
    uint64_t declared = 0;
    bool vararg = false;
    k = 0;
    for (uint64_t j = 0; j < tlib_items(params); j++) {
        if (!(tlib_item_flags(params, j) & PARAMFLAG_FRETVAL)) {
            declared++;
            if (k < room) types[k++] = coerced_vartype(tlib_item_code(params, j));
        }
        if (tlib_item_flags(params, j) & 0x8000) vararg = true;
    }
    word value = args ? *args : 0;
    if (kind == 4) {
        // a put: the value is its last parameter
        bool ok = !(value && declared) || fits(params, declared - 1, value);
        tlib_lookup_release(&l);
        if (!ok) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
        return k;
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
    return k;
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

VARTYPE coerced_vartype(int code) { return coerced_type(code) ? VARTYPE(code) : VARTYPE(VT_EMPTY); }

// A put takes the value whole as its one parameter, of the type its put
// entry or its property declares; an indexed put goes as the arguments come.
bool put_plan(pocket* iface, const char16_t* name, word* args, typed_call* out) {
    if (!args || !is_pocket_word(*args)) return false;
    tlib_lookup l;
    gc_frame_push(&l);
    int vt = -1;
    if (typed_member_node(iface, name, DISPATCH_PROPERTYPUT, &l) >= 0) {
        pocket* params = tlib_entry_params(lk_table(&l, LK_PUTS), lk_index(&l, LK_PUTS));
        uint32_t declared = 0;
        for (uint64_t j = 0; j < tlib_items(params); j++)
            if (!(tlib_item_flags(params, j) & PARAMFLAG_FRETVAL)) declared++, vt = tlib_item_code(params, j);
        if (declared != 1) vt = -1;
    } else {
        uint64_t len = 0;
        while (name[len]) len++;
        if (tlib_find_property(iface, name, len, &l, false, true, nullptr) & 1) {
            pocket* type = tlib_entry_result(lk_table(&l, LK_PROPERTIES), lk_index(&l, LK_PROPERTIES));
            if (tlib_items(type)) vt = tlib_item_code(type, 0);
        }
    }
    tlib_lookup_release(&l);
    if (vt < 0) return false;
    out->declared = out->required = out->items = 1;
    out->whole = true;
    out->needs_arguments = false;
    out->has_result = false;
    out->vt[0] = VARTYPE(uint16_t(vt));
    out->flags[0] = 0;
    out->param_of[0] = 0;
    out->named[0] = false;
    return true;
}

}  // namespace

bool ole_typed_plan(int n, const char16_t* name, uint16_t kind, word* args, uint64_t skip, typed_call* out) {
    if (!name || !name[0]) return false;
    pocket* iface = ole_object_interface(n);
    if (!iface) return false;
    if (kind == DISPATCH_PROPERTYPUT) return put_plan(iface, name, args, out);
    tlib_lookup l;
    gc_frame_push(&l);
    int node = typed_member_node(iface, name, kind, &l);
    if (node < 0) {
        tlib_lookup_release(&l);
        return false;
    }
    pocket* table = lk_table(&l, node);
    uint64_t entry = lk_index(&l, node);
    pocket* params = tlib_entry_params(table, entry);
    pocket* names = tlib_entry_names(table, entry);
    pocket* result = tlib_entry_result(table, entry);
    uint32_t declared = 0;
    bool retval = false, vararg = false;
    for (uint64_t j = 0; j < tlib_items(params); j++) {
        uint16_t f = tlib_item_flags(params, j);
        if (f & PARAMFLAG_FRETVAL) {
            retval = true;
            continue;
        }
        if (f & 0x8000) vararg = true;
        if (declared == TYPED_CALL_MOST) {
            vararg = true;
            break;
        }
        out->vt[declared] = VARTYPE(uint16_t(tlib_item_code(params, j)));
        out->flags[declared] = f;
        declared++;
    }
    // a variable list of arguments goes as the arguments come
    if (vararg) {
        tlib_lookup_release(&l);
        return false;
    }
    int code = tlib_items(result) ? int(tlib_item_code(result, 0)) : int(VT_VARIANT);
    out->has_result = retval || (code != VT_VOID && code != VT_EMPTY);
    uint32_t optional = tlib_entry(table, entry).optional_count;
    out->declared = declared;
    out->required = declared > optional ? declared - optional : 0;
    word value = args ? *args : 0;
    bool whole = false;
    if (value) {
        pocket* p = is_pocket_word(value) ? as_pocket(value) : nullptr;
        whole = !p || !pocket_is_array(p) || pocket_rank(p) > 1 ||
                (pocket_kind_of(p) == KIND_SIMPLE_ARRAY && out->required <= 1);
    }
    uint64_t items = !value ? 0 : whole ? 1 : pocket_element_count(as_pocket(value));
    uint64_t given = items > skip ? items - skip : 0;
    if (whole && skip) given = 0;
    // items for a member that takes none are not passed
    if (!declared) given = 0;
    out->whole = whole;
    out->items = uint32_t(given > declared ? declared : given);
    // a read of the name alone: the member is a function of its arguments
    out->needs_arguments = !value && kind == DISPATCH_PROPERTYGET && out->required > 0;
    if (out->needs_arguments) {
        tlib_lookup_release(&l);
        return true;
    }
    bool too_many = given > declared || given < out->required;
    int64_t next = 0;
    bool after_named = false;
    for (uint64_t i = 0; i < out->items && !too_many; i++) {
        bool nested = !whole && pocket_kind_of(as_pocket(value)) == KIND_NESTED_ARRAY;
        int64_t j = -1;
        if (nested && is_named_pair(gui_items(value)[skip + i])) j = parameter_named(names, declared, gui_items(gui_items(value)[skip + i])[0]);
        out->named[i] = j >= 0 || after_named;
        if (j >= 0) after_named = true;
        else j = next;
        if (j >= int64_t(declared)) too_many = true;
        out->param_of[i] = int16_t(j);
        next = j + 1;
    }
    tlib_lookup_release(&l);
    if (too_many) signal_error(ERR_LENGTH, 0, 0, "ocxclass", __LINE__);
    return true;
}

bool ole_typed_has(int n, const char16_t* name, uint16_t kind) {
    const typed_row* r = name ? typed_member(n, name, kind) : nullptr;
    return r && r->found;
}

bool ole_typed_refuses_put(int n, const char16_t* name) {
    pocket* iface = name ? ole_object_interface(n) : nullptr;
    if (!iface) return false;
    uint64_t len = 0;
    while (name[len]) len++;
    tlib_lookup l;
    gc_frame_push(&l);
    int bits = tlib_member_by_name(iface, name, len, &l, false, true, nullptr);
    tlib_lookup_release(&l);
    return (bits & (1 | 2)) && !(bits & (4 | 8));
}
