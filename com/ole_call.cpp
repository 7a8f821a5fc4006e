// Member calls: the arguments built from an APL value (for a member known by
// name each passed by reference to a VARIANT of its own; for one the type
// information declares, each as its parameter's type), named ones by their
// DISPIDs, the guarded Invoke, and the result with the arguments the server
// may have changed. Every block is freed on every path.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "../gui/gui_defer.h"
#include "../gui/gui_model.h"
#include "arith.h"
#include "arrutil.h"
#include "bc_member.h"
#include "decquad.h"
#include "error.h"
#include "ibeam.h"
#include "names.h"
#include "structural.h"
#include "ole_client.h"
#include "tlib_unload.h"
#include "variant_convert.h"

namespace {

bool last_result_plain = false, last_result_first = false;
// the last result is a vector of the result and the arguments passed back
bool last_result_with_outs = false;
// the last call gave a result of its own (not only arguments passed back)
bool last_result_had_result = false;
constexpr uint32_t NAME_MAX_UNITS = 256;

// One call's arguments: rgvarg points at args, each arg at its own value.
struct call_block {
    VARIANT* args;
    VARIANT* values;
    DISPID* named;
    uint32_t count, named_count;
    bool on_stack;   // the arrays are a stack_block's
    // a stack block's arguments as APL gave them, when they lie in a
    // register (an argument the server left as it was goes back as it came)
    word* source;
    uint64_t source_skip;
    bool source_whole;
};

// Whether clearing the VARIANT has nothing to let go.
[[gnu::always_inline]] inline bool holds_nothing(const VARIANT& v) {
    return v.vt <= VT_DATE || v.vt == VT_ERROR || v.vt == VT_BOOL || (v.vt >= VT_I1 && v.vt <= VT_UINT);
}

// An argument or a result let go. VariantClear lets go of neither text type,
// nor of what a by-reference value points at, which a result handed over by
// reference owns all the same.
void variant_release(VARIANT* v) {
    if (holds_nothing(*v)) return;
    VARTYPE t = v->vt & VARTYPE(~VT_BYREF);
    if ((v->vt & VT_BYREF) || t == VT_LPSTR || t == VT_LPWSTR) {
        variant_clear_converted(v, 1);
        VariantInit(v);
    } else {
        VariantClear(v);
    }
}

void block_free(call_block* b) {
    if (!b) return;
    for (uint32_t i = 0; b->values && i < b->count; i++) variant_release(&b->values[i]);
    if (b->on_stack) return;
    free(b->args);
    free(b->values);
    free(b->named);
    free(b);
}

// The common call of a few plain numbers needs no blocks of its own and no
// guard: converting them cannot fail, nor can reading back plain numbers.
constexpr uint32_t STACK_ARGUMENTS = 8;   // tuned
struct stack_block {
    call_block head;
    VARIANT args[STACK_ARGUMENTS], values[STACK_ARGUMENTS];
};

bool plain_number(word v) {
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY || pocket_rank(as_pocket(v)) != 0)
        return false;
    switch (pocket_type(as_pocket(v))) {
        case ET_BOOLEAN: case ET_INT8: case ET_INT16: case ET_INT32: case ET_FLOAT64: return true;
        default: return false;
    }
}

[[gnu::always_inline]] inline bool plain_variant(const VARIANT& v) {
    constexpr uint32_t WHOLE = 1u << VT_EMPTY | 1u << VT_I1 | 1u << VT_UI1 | 1u << VT_I2 | 1u << VT_UI2 | 1u << VT_I4 |
                               1u << VT_UI4 | 1u << VT_INT | 1u << VT_UINT | 1u << VT_BOOL;
    if (v.vt < 32 && (WHOLE >> v.vt & 1)) [[likely]]
        return true;
    // a number that is not finite has its own rule (2041⌶)
    if (v.vt == VT_R4) return std::isfinite(v.fltVal);
    if (v.vt == VT_R8) return std::isfinite(v.dblVal);
    return false;
}

// The arguments as plain numbers on the stack; false when they are not that.
bool stack_build(word* args, uint64_t skip, stack_block* s) {
    word value = args ? *args : 0;
    uint64_t n;
    bool whole;
    if (!value) n = 0, whole = false;
    else if (plain_number(value)) n = skip ? 0 : 1, whole = true;
    else if (pocket_kind_of(as_pocket(value)) == KIND_NESTED_ARRAY && pocket_rank(as_pocket(value)) == 1) {
        uint64_t items = pocket_element_count(as_pocket(value));
        n = items > skip ? items - skip : 0;
        whole = false;
        if (n > STACK_ARGUMENTS) return false;
        for (uint64_t i = 0; i < n; i++)
            if (!plain_number(gui_items(value)[skip + i])) return false;
    } else {
        return false;
    }
    memset(&s->head, 0, sizeof s->head);
    s->head.on_stack = true;
    s->head.source_skip = skip;
    s->head.source_whole = whole;
    s->head.args = s->args;
    s->head.values = s->values;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t slot = uint32_t(n - 1 - i);
        s->values[slot] = VARIANT{};
        word* item = whole ? args : &gui_items(*args)[skip + i];
        pocket* p = as_pocket(*item);
        const void* d = pocket_data(p);
        unsigned type = pocket_type(p);
        if (type != ET_FLOAT64) {
            // a whole number goes as VT_I4, as the general conversion makes it
            s->values[slot].vt = VT_I4;
            s->values[slot].lVal = type == ET_BOOLEAN ? *static_cast<const uint8_t*>(d) >> 7 & 1
                                   : type == ET_INT8  ? *static_cast<const int8_t*>(d)
                                   : type == ET_INT16 ? *static_cast<const int16_t*>(d)
                                                      : *static_cast<const int32_t*>(d);
        } else {
            s->values[slot].vt = VT_VARIANT;
            // plain numbers: nothing here signals or allocates
            variant_from_array(item, &s->values[slot], nullptr, 0);
        }
        s->args[slot].vt = VT_BYREF | VT_VARIANT;
        s->args[slot].pvarVal = &s->values[slot];
        s->head.count = uint32_t(i + 1);
    }
    return true;
}

// What the protected steps work on.
struct build_request {
    word* args;
    uint64_t skip;
    IDispatch* dispatch;
    const char16_t* member;
    call_block* block;
    bool put;
    bool put_items;   // a put whose items are its arguments
};

bool is_simple(word v) { return pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY; }

// The argument as a name and value pair, when the server knows the name.
bool named_argument(build_request* r, word item, DISPID* id) {
    if (!is_pocket_word(item) || pocket_kind_of(as_pocket(item)) != KIND_NESTED_ARRAY) return false;
    if (pocket_rank(as_pocket(item)) != 1 || pocket_element_count(as_pocket(item)) != 2) return false;
    word name = gui_items(item)[0];
    if (!gui_is_text(name) || pocket_rank(as_pocket(name)) != 1) return false;
    uint64_t n = pocket_element_count(as_pocket(name));
    if (!n || n >= NAME_MAX_UNITS) return false;
    char32_t t[NAME_MAX_UNITS];
    gui_text(name, t, NAME_MAX_UNITS);
    char16_t text[NAME_MAX_UNITS];
    for (uint64_t i = 0; i < n; i++) text[i] = t[i] < 0x10000 ? char16_t(t[i]) : u'?';
    text[n] = 0;
    OLECHAR* names[2] = {const_cast<OLECHAR*>(r->member), text};
    DISPID ids[2] = {DISPID_UNKNOWN, DISPID_UNKNOWN};
    if (r->dispatch->GetIDsOfNames(GUID_NULL, names, 2, LOCALE_SYSTEM_DEFAULT, ids) != S_OK) return false;
    *id = ids[1];
    return true;
}

void convert_into(VARIANT* v, word item) {
    // an elided axis of an indexer goes as an empty argument
    if (!is_pocket_word(item)) return;
    temps_node h;
    temps_push(&h, add_ref(as_pocket(item)));
    v->vt = VT_VARIANT;
    variant_from_array(&h.pocket, v, nullptr, 0);
    temps_pop(&h);
    release_slot(&h.pocket);
}

void build(void* context) {
    auto* r = static_cast<build_request*>(context);
    word value = r->args ? *r->args : 0;
    // one argument: an object, a simple array, or anything but a vector of items
    bool whole = value && ((r->put && !r->put_items) || !is_pocket_word(value) || is_space_value(value) || is_simple(value) ||
                           pocket_kind_of(as_pocket(value)) != KIND_NESTED_ARRAY || pocket_rank(as_pocket(value)) != 1);
    uint64_t items = !value ? 0 : whole ? 1 : pocket_element_count(as_pocket(value));
    uint64_t n = items > r->skip ? items - r->skip : 0;
    if (whole && r->skip) n = 0;
    if (n > 0xFFFFFFF0u) signal_error(ERR_LIMIT, 0, 0, "ocxclass", __LINE__);
    auto* b = static_cast<call_block*>(calloc(1, sizeof(call_block)));
    if (!b) signal_error(ERR_LIMIT, 3, 0, "ocxclass", __LINE__, u"Out of memory");
    r->block = b;
    if (!n) return;
    b->args = static_cast<VARIANT*>(calloc(n, sizeof(VARIANT)));
    b->values = static_cast<VARIANT*>(calloc(n, sizeof(VARIANT)));
    b->named = static_cast<DISPID*>(calloc(n, sizeof(DISPID)));
    if (!b->args || !b->values || !b->named) signal_error(ERR_LIMIT, 3, 0, "ocxclass", __LINE__, u"Out of memory");
    // named arguments come first in rgvarg, the others after them last first
    uint64_t positional = 0;
    for (uint64_t i = 0; i < n; i++) {
        word item = whole ? *r->args : gui_items(*r->args)[r->skip + i];
        DISPID id;
        if (!whole && !r->put && named_argument(r, item, &id)) {
            b->named[b->named_count] = id;
            b->named_count++;
        } else {
            positional++;
        }
    }
    uint32_t named_at = 0, positional_at = 0;
    for (uint64_t i = 0; i < n; i++) {
        word item = whole ? *r->args : gui_items(*r->args)[r->skip + i];
        DISPID id;
        uint32_t slot;
        if (!whole && !r->put && named_argument(r, item, &id)) {
            slot = named_at++;
            item = gui_items(item)[1];
        } else {
            slot = uint32_t(n - 1 - positional_at++);
        }
        convert_into(&b->values[slot], item);
        b->count = uint32_t(n);
        b->args[slot].vt = VT_BYREF | VT_VARIANT;
        b->args[slot].pvarVal = &b->values[slot];
    }
    b->count = uint32_t(n);
}

// Arguments by the member's declared parameters: each converted to its
// parameter's type, by value or, when the parameter is by reference, in a
// value of its own that the argument points at.
struct typed_request {
    word* args;
    uint64_t skip;
    const typed_call* plan;
    call_block* block;
    int16_t param_of_slot[TYPED_CALL_MOST];
};

void build_typed(void* context) {
    auto* r = static_cast<typed_request*>(context);
    const typed_call* t = r->plan;
    auto* b = static_cast<call_block*>(calloc(1, sizeof(call_block)));
    if (!b) signal_error(ERR_LIMIT, 3, 0, "ocxclass", __LINE__, u"Out of memory");
    r->block = b;
    uint32_t n = t->items;
    if (!n) return;
    b->args = static_cast<VARIANT*>(calloc(n, sizeof(VARIANT)));
    b->values = static_cast<VARIANT*>(calloc(n, sizeof(VARIANT)));
    b->named = static_cast<DISPID*>(calloc(n, sizeof(DISPID)));
    if (!b->args || !b->values || !b->named) signal_error(ERR_LIMIT, 3, 0, "ocxclass", __LINE__, u"Out of memory");
    uint32_t named = 0;
    for (uint32_t i = 0; i < n; i++) named += t->named[i];
    // named arguments first in rgvarg, the others after them last first
    uint32_t named_at = 0, positional_at = 0, positional = n - named;
    for (uint32_t i = 0; i < n; i++) {
        // an element of a simple vector is an argument of its own
        temps_node h;
        temps_push(&h, nullptr);
        if (t->whole) h.pocket = is_pocket_word(*r->args) ? as_word(add_ref(as_pocket(*r->args))) : 0;
        else array_item_at(&h.pocket, as_pocket(*r->args), r->skip + i);
        word item = h.pocket;
        if (t->named[i] && is_pocket_word(item) && pocket_kind_of(as_pocket(item)) == KIND_NESTED_ARRAY &&
            pocket_element_count(as_pocket(item)) == 2 && gui_is_text(gui_items(item)[0]))
            item = gui_items(item)[1];
        uint32_t slot = t->named[i] ? named_at++ : n - 1 - positional_at++;
        if (t->named[i]) b->named[slot] = t->param_of[i];
        (void)positional;
        int j = t->param_of[i];
        r->param_of_slot[slot] = int16_t(j);
        VARTYPE vt = t->vt[j];
        VARIANT& v = b->values[slot];
        if (!is_pocket_word(item)) {
            v.vt = VT_ERROR;
            v.scode = DISP_E_PARAMNOTFOUND;
        } else {
            temps_node one;
            temps_push(&one, add_ref(as_pocket(item)));
            v.vt = VARTYPE(vt & ~VT_BYREF);
            variant_from_array(&one.pocket, &v, nullptr, 0);
            temps_pop(&one);
            release_slot(&one.pocket);
        }
        temps_pop(&h);
        release_slot(&h.pocket);
        b->count = i + 1;
        b->named_count = named_at;
        VARIANT& a = b->args[slot];
        if (!(vt & VT_BYREF)) {
            a = v;
        } else if ((vt & VARTYPE(~VT_BYREF)) == VT_VARIANT) {
            a.vt = VT_BYREF | VT_VARIANT;
            a.pvarVal = &v;
        } else {
            // a DECIMAL fills the whole VARIANT; an array of anything is a SAFEARRAY pointer
            a.vt = VARTYPE(VT_BYREF | v.vt);
            a.byref = v.vt == VT_DECIMAL ? static_cast<void*>(&v) : static_cast<void*>(&v.llVal);
        }
    }
    b->count = n;
    b->named_count = named;
}

constexpr uint16_t PARAM_OUT = 2;   // the parameter's flag: the callee sets it

struct typed_result_request {
    VARIANT* result;
    call_block* block;
    const typed_call* plan;
    const int16_t* param_of_slot;
    bool has_result, result_only, first;
    word out;
    bool took_first;
};

// The result, then the by-reference arguments in parameter order.
void convert_typed_result(void* context) {
    auto* r = static_cast<typed_result_request*>(context);
    call_block* b = r->block;
    const typed_call* t = r->plan;
    uint32_t slots[TYPED_CALL_MOST];
    uint32_t back = 0;
    if (!r->result_only)
        for (uint32_t j = 0; j < t->declared; j++) {
            if (!(t->vt[j] & VT_BYREF) || !(t->flags[j] == 0 || (t->flags[j] & PARAM_OUT))) continue;
            for (uint32_t s = 0; s < b->count; s++)
                if (r->param_of_slot[s] == int16_t(j)) slots[back++] = s;
        }
    uint64_t items = (r->has_result ? 1 : 0) + back;
    last_result_with_outs = r->has_result && items > 1 && !r->first;
    last_result_had_result = r->has_result;
    if (!items) return;
    temps_node v;
    temps_push(&v, pocket_alloc(ET_NESTED, 1, items));
    for (uint64_t i = 0; i < items; i++) gui_items(v.pocket)[i] = as_word(add_ref(shared_zero()));
    uint64_t k = 0;
    for (uint64_t i = 0; i < items; i++) {
        VARIANT* from = r->has_result && i == 0 ? r->result : &b->values[slots[k++]];
        temps_node one;
        temps_push(&one, nullptr);
        variant_to_array(&one.pocket, from, nullptr, 0, 0, 0);
        word* cell = &gui_items(v.pocket)[i];
        release_slot(cell);
        *cell = one.pocket;
        temps_pop(&one);
    }
    // plain numbers back make a simple vector
    if (items > 1 && !r->first) nested_content_kind(&v.pocket);
    temps_pop(&v);
    if (items == 1 || r->first) {
        r->took_first = items > 1;
        word only = as_word(add_ref(as_pocket(gui_items(v.pocket)[0])));
        release_slot(&v.pocket);
        r->out = only;
        return;
    }
    r->out = v.pocket;
}

// Arguments of a member whose parameters declare their types (k of them)
// are changed to those types; false when one cannot be. A put's value is
// its last parameter; a put of indices and a value is left as it is.
bool coerce_to_declared(uint16_t kind, call_block* b, bool put_items, const VARTYPE* types, uint32_t k) {
    if (!k || (kind == DISPATCH_PROPERTYPUT && put_items)) return true;
    for (uint32_t slot = 0; slot < b->count; slot++) {
        int64_t j;
        if (kind == DISPATCH_PROPERTYPUT) j = k - 1;
        else if (slot < b->named_count) j = b->named[slot];
        else j = int64_t(b->count) - 1 - slot;
        VARIANT& v = b->values[slot];
        if (j < 0 || j >= int64_t(k) || types[j] == VT_EMPTY || v.vt == types[j] || v.vt == VT_EMPTY) continue;
        VARIANT c;
        VariantInit(&c);
        if (FAILED(VariantChangeType(&c, &v, 0, types[j]))) return false;
        variant_release(&v);
        v = c;
    }
    return true;
}

struct result_request {
    VARIANT* result;
    call_block* block;
    bool has_result, result_only;
    word out;
    bool plain;   // the result and arguments are plain numbers (plain_variant)
    bool first;   // the first item of several is all that is wanted
    bool took_first;
};

// A plain number's array, as variant_to_array makes it (counted).
pocket* plain_item(VARIANT* v) {
    if (v->vt == VT_I4 || v->vt == VT_INT) return scalar_int_array(v->lVal);
    word one = 0;
    variant_to_array(&one, v, nullptr, 0, 0, 0);
    return as_pocket(one);
}

// Argument j (in APL's order) as it came, counted, when the server left its
// whole number as it was and the array is what converting it back would
// make; else nullptr.
pocket* unchanged_argument(call_block* b, uint32_t j, const VARIANT& v) {
    if (!b->source || v.vt != VT_I4 || !is_pocket_word(*b->source)) return nullptr;
    word item = b->source_whole ? *b->source : gui_items(*b->source)[b->source_skip + j];
    if (!is_pocket_word(item)) return nullptr;
    pocket* p = as_pocket(item);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_rank(p) != 0) return nullptr;
    int32_t x = v.lVal;
    const void* d = pocket_data(p);
    bool same;
    switch (pocket_type(p)) {
        case ET_INT8: same = x >= -128 && x <= 127 && *static_cast<const int8_t*>(d) == x; break;
        case ET_INT16: same = (x < -128 || x > 127) && x >= -32768 && x <= 32767 && *static_cast<const int16_t*>(d) == x;
            break;
        case ET_INT32: same = (x < -32768 || x > 32767) && *static_cast<const int32_t*>(d) == x; break;
        default: same = false;
    }
    return same ? add_ref(p) : nullptr;
}

pocket* unchanged_or_plain(call_block* b, uint32_t j) {
    uint32_t slot = b->count - 1 - j;
    pocket* p = unchanged_argument(b, j, b->values[slot]);
    return p ? p : plain_item(&b->values[slot]);
}

void convert_result(void* context) {
    auto* r = static_cast<result_request*>(context);
    call_block* b = r->block;
    uint32_t changed = r->result_only ? 0 : b->count;
    uint64_t items = (r->has_result ? 1 : 0) + changed;
    last_result_with_outs = r->has_result && items > 1 && !r->first;
    last_result_had_result = r->has_result;
    if (!items) return;
    temps_node v;
    if ((items == 1 || r->first) && r->plain) {
        // one plain number alone needs no vector around it, nor does the
        // first of several when the others are not wanted
        r->out = as_word(r->has_result ? plain_item(r->result) : unchanged_or_plain(b, 0));
        r->took_first = items > 1;
        return;
    }
    temps_push(&v, pocket_alloc(ET_NESTED, 1, items));
    uint64_t k = 0;
    if (r->plain) {
        // plain numbers: each item made straight into its cell (the vector
        // is held, and came zeroed)
        if (r->has_result) {
            pocket* one = plain_item(r->result);
            gui_items(v.pocket)[k++] = as_word(one);
        }
        uint32_t positional = b->count - b->named_count;
        for (uint32_t j = 0; j < changed; j++) {
            uint32_t slot = j < positional ? b->count - 1 - j : j - positional;
            pocket* one = unchanged_argument(b, j, b->values[slot]);
            if (!one) one = plain_item(&b->values[slot]);
            gui_items(v.pocket)[k++] = as_word(one);
        }
    } else {
    for (uint64_t i = 0; i < items; i++) gui_items(v.pocket)[i] = as_word(add_ref(shared_zero()));
    if (r->has_result) {
        temps_node one;
        temps_push(&one, nullptr);
        variant_to_array(&one.pocket, r->result, nullptr, 0, 0, 0);
        word* cell = &gui_items(v.pocket)[k++];
        release_slot(cell);
        *cell = one.pocket;
        temps_pop(&one);
    }
    // the arguments as the server left them, in their order
    uint32_t positional = b->count - b->named_count;
    for (uint32_t j = 0; j < changed; j++) {
        uint32_t slot = j < positional ? b->count - 1 - j : j - positional;
        temps_node one;
        temps_push(&one, nullptr);
        variant_to_array(&one.pocket, &b->values[slot], nullptr, 0, 0, 0);
        word* cell = &gui_items(v.pocket)[k++];
        release_slot(cell);
        *cell = one.pocket;
        temps_pop(&one);
    }
    }
    temps_pop(&v);
    if (items == 1 || r->first) {
        r->took_first = items > 1;
        word only = as_word(add_ref(as_pocket(gui_items(v.pocket)[0])));
        release_slot(&v.pocket);
        r->out = only;
        return;
    }
    r->out = v.pocket;
}

// The outcome of the last call a quick line made, kept (armed) when the
// walk is to take it in place of calling the server again.
struct kept_outcome {
    IDispatch* d;
    DISPID id;
    HRESULT h;
    uint32_t arg_error;
    VARIANT result, value;   // the result, and the argument as the server left it
    EXCEPINFO e;
    bool armed;
} kept;

// The kept outcome in place of a call of the walk's, when it is the one of
// the statement running and of this very call (a method of one argument).
// Any other call lets it go.
bool take_kept(IDispatch* d, DISPID id, uint16_t kind, call_block* b, VARIANT* out, EXCEPINFO* e,
               uint32_t* arg_error, HRESULT* h) {
    if (kept.d != d || kept.id != id || kind != DISPATCH_METHOD || b->count != 1 || b->named_count ||
        !member_handover_take()) {
        ole_quick_drop();
        return false;
    }
    kept.armed = false;
    *h = kept.h;
    *out = kept.result;
    *e = kept.e;
    *arg_error = kept.arg_error;
    variant_release(&b->values[0]);
    b->values[0] = kept.value;
    return true;
}

// A plain answer as the quick lines hold it, made as variant_to_array makes
// its array; false for one they do not hold (it goes to the walk).
bool quick_number_of(const VARIANT& v, member_number* out) {
    out->is_float = out->is_truth = 0;
    switch (v.vt) {
        case VT_I1: out->i = v.cVal; return true;
        case VT_UI1: out->i = v.bVal; return true;
        case VT_I2: out->i = v.iVal; return true;
        case VT_UI2: out->i = v.uiVal; return true;
        case VT_I4: case VT_INT: out->i = v.lVal; return true;
        case VT_UI4: case VT_UINT:
            if (v.ulVal > 2147483647u) return false;
            out->i = int32_t(v.ulVal);
            return true;
        case VT_BOOL:
            out->i = v.boolVal ? 1 : 0;
            out->is_truth = 1;
            return true;
        case VT_R4: out->d = double(v.fltVal); break;
        case VT_R8: out->d = v.dblVal; break;
        default: return false;
    }
    if (!std::isfinite(out->d)) return false;
    out->is_float = 1;
    return true;
}

}  // namespace

void ole_quick_drop() {
    if (!kept.armed) return;
    kept.armed = false;
    variant_release(&kept.result);
    variant_release(&kept.value);
    excepinfo_clear(&kept.e);
}

void ole_quick_keep() { kept.armed = true; }

int ole_quick_call(int n, IDispatch* d, DISPID id, const member_number* arg, member_number* out) {
    ole_quick_drop();
    // a described object has its arguments checked and changed to their types
    if (ole_object_typed(n)) return MQ_NONE;
    // the argument as the general conversion makes it from its array
    VARIANT value, ref, result;
    VariantInit(&value);
    if (arg->is_float) {
        value.vt = VT_R8;
        value.dblVal = arg->d;
    } else {
        value.vt = VT_I4;
        value.lVal = arg->i;
    }
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &value;
    DISPPARAMS p{&ref, nullptr, 1, 0};
    VariantInit(&result);
    EXCEPINFO e;
    memset(&e, 0, sizeof e);
    uint32_t arg_error = 0;
    HRESULT h = d->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &p, &result, &e, &arg_error);
    // kept whole; one a quick call made by the call itself left goes
    ole_quick_drop();
    kept = kept_outcome{d, id, h, arg_error, result, value, e, false};
    // a failure, an empty result (2041⌶'s) and anything but a plain number are the walk's
    if (FAILED(h) || !plain_variant(result) || !plain_variant(value) || !quick_number_of(result, out)) {
        kept.armed = true;
        return MQ_WALK;
    }
    if (e.bstrSource || e.bstrDescription || e.bstrHelpFile) excepinfo_clear(&kept.e);
    ole_after_call();
    return MQ_ANSWER;
}


bool ole_last_result_plain() { return last_result_plain; }
bool ole_last_result_first() { return last_result_first; }
bool ole_last_result_with_outs() { return last_result_with_outs; }
bool ole_last_result_had_result() { return last_result_had_result; }

HRESULT ole_member_dispid(IDispatch* d, const char16_t* name, DISPID* id) {
    OLECHAR* names[1] = {const_cast<OLECHAR*>(name)};
    *id = DISPID_UNKNOWN;
    return d->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, id);
}

bool ole_wants_arguments(HRESULT h) {
    return h == DISP_E_MEMBERNOTFOUND || h == DISP_E_BADPARAMCOUNT || h == DISP_E_PARAMNOTOPTIONAL;
}

namespace {

// Whether a failed call's HRESULT is recorded at this level of record.
bool failure_recorded(int record, HRESULT h) {
    if (record == 3) return h != DISP_E_MEMBERNOTFOUND;
    if (record == 4) return !ole_wants_arguments(h);
    return record != 0;
}

// A call by the member's declared parameters (the plan).
HRESULT typed_call_member(int n, IDispatch* d, DISPID id, uint16_t kind, word* args, uint64_t skip, word* result,
                          int record, bool result_only, bool first, const typed_call* plan) {
    uint32_t error = 0;
    temps_node held;
    temps_push(&held, args && is_pocket_word(*args) ? add_ref(as_pocket(*args)) : nullptr);
    typed_request tr{args ? &held.pocket : nullptr, skip, plan, nullptr, {}};
    bool built = gui_protected_call(build_typed, &tr, &error);
    temps_pop(&held);
    release_slot(&held.pocket);
    if (!built) {
        block_free(tr.block);
        signal_error(error ? error : ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    }
    call_block* b = tr.block;
    DISPPARAMS p{b->args, b->named_count ? b->named : nullptr, b->count, b->named_count};
    DISPID put_id = DISPID_PROPERTYPUT;
    if (kind == DISPATCH_PROPERTYPUT) {
        p.rgdispidNamedArgs = &put_id;
        p.cNamedArgs = 1;
    }
    VARIANT out{};
    EXCEPINFO e;
    memset(&e, 0, sizeof e);
    uint32_t arg_error = 0;
    ole_quick_drop();
    HRESULT h = d->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, kind, &p, plan->has_result ? &out : nullptr, &e,
                          &arg_error);
    if (FAILED(h)) {
        if (failure_recorded(record, h)) ole_record_error(n, h, &e, record > 1);
        excepinfo_clear(&e);
        block_free(b);
        return h;
    }
    if (e.bstrSource || e.bstrDescription || e.bstrHelpFile) excepinfo_clear(&e);
    if (kind == DISPATCH_PROPERTYPUT) {
        block_free(b);
        return h;
    }
    bool has = plan->has_result &&
               ((out.vt != VT_EMPTY && out.vt != VT_VOID) || (out.vt == VT_EMPTY && variant_substitute(1)));
    typed_result_request rr{&out, b, plan, tr.param_of_slot, has, result_only, first, 0, false};
    bool ok = gui_protected_call(convert_typed_result, &rr, &error);
    variant_release(&out);
    block_free(b);
    if (!ok) {
        if (record) ole_record_error(n, E_FAIL, nullptr, record > 1);
        return E_FAIL;
    }
    *result = rr.out;
    last_result_first = rr.took_first;
    return h;
}

}  // namespace

HRESULT ole_call_member(int n, IDispatch* d, const char16_t* name, DISPID id, uint16_t kind, word* args, uint64_t skip,
                        word* result, int record) {
    *result = 0;
    last_result_plain = last_result_first = last_result_with_outs = last_result_had_result = false;
    bool result_only = record & CALL_RESULT_ONLY;
    bool first = record & CALL_FIRST;
    bool put_items = record & CALL_ITEMS;
    bool args_held = record & CALL_ARGS_HELD;
    record &= ~(CALL_RESULT_ONLY | CALL_ITEMS | CALL_ARGS_HELD | CALL_FIRST);
    // an object that describes itself has its arguments checked first, and
    // the types they are then changed to read with the check
    constexpr uint32_t MOST_TYPES = 64;   // tuned: far above any member's parameters
    VARTYPE types[MOST_TYPES];
    uint32_t error = 0;
    if (ole_object_typed(n) && !(kind == DISPATCH_PROPERTYPUT && put_items)) {
        typed_call plan;
        if (ole_typed_plan(n, name, kind, args, skip, &plan)) {
            if (plan.needs_arguments) return DISP_E_PARAMNOTOPTIONAL;
            return typed_call_member(n, d, id, kind, args, skip, result, record, result_only, first, &plan);
        }
    }
    uint32_t declared = ole_object_typed(n) ? ole_typed_check(n, name, kind, args, skip, types, MOST_TYPES) : 0;
    stack_block on_stack;
    call_block* b;
    if (kind != DISPATCH_PROPERTYPUT && stack_build(args, skip, &on_stack)) {
        b = &on_stack.head;
        if (args_held) b->source = args;
    } else {
        // the protected step starts with empty registers: the value goes in held
        temps_node held;
        temps_push(&held, args && is_pocket_word(*args) ? add_ref(as_pocket(*args)) : nullptr);
        build_request br{args ? &held.pocket : nullptr, skip, d, name, nullptr, kind == DISPATCH_PROPERTYPUT,
                         put_items};
        // without arguments nothing can fail on the way: no guard is needed
        bool built = is_pocket_word(held.pocket)
                         ? gui_protected_call(build, &br, &error)
                         : (br.block = static_cast<call_block*>(calloc(1, sizeof(call_block)))) != nullptr;
        temps_pop(&held);
        release_slot(&held.pocket);
        if (!built) {
            block_free(br.block);
            signal_error(error ? error : ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
        }
        b = br.block;
    }
    if (declared && b->count && !coerce_to_declared(kind, b, put_items, types, declared)) {
        block_free(b);
        signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    }
    DISPID put_id = DISPID_PROPERTYPUT;
    DISPPARAMS p{b->args, b->named_count ? b->named : nullptr, b->count, b->named_count};
    if (kind == DISPATCH_PROPERTYPUT) {
        p.rgdispidNamedArgs = &put_id;
        p.cNamedArgs = b->count ? 1 : 0;
    }
    VARIANT out{};
    EXCEPINFO e;
    memset(&e, 0, sizeof e);
    uint32_t arg_error = 0;
    bool want = kind != DISPATCH_PROPERTYPUT;
    HRESULT h;
    // a quick line's call, made already, whose statement the walk now runs
    if (!kept.armed || !take_kept(d, id, kind, b, &out, &e, &arg_error, &h)) [[likely]]
        h = d->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, kind, &p, want ? &out : nullptr, &e, &arg_error);
    if (FAILED(h)) {
        if (failure_recorded(record, h)) ole_record_error(n, h, &e, record > 1);
        excepinfo_clear(&e);
        block_free(b);
        return h;
    }
    if (e.bstrSource || e.bstrDescription || e.bstrHelpFile) excepinfo_clear(&e);
    if (!want) {
        block_free(b);
        return h;
    }
    // an empty result is none, unless 2041⌶ gives it a value
    bool has = (out.vt != VT_EMPTY && out.vt != VT_VOID) || (out.vt == VT_EMPTY && variant_substitute(1));
    // plain numbers back need no guard: their reading cannot fail
    bool plain = b->on_stack && plain_variant(out);
    for (uint32_t i = 0; plain && i < b->count; i++) plain = plain_variant(b->values[i]);
    result_request rr{&out, b, has, result_only, 0, plain, first, false};
    bool ok = plain ? (convert_result(&rr), true) : gui_protected_call(convert_result, &rr, &error);
    // plain numbers on the stack hold nothing to let go
    if (!plain) {
        variant_release(&out);
        block_free(b);
    }
    if (!ok) {
        if (record) ole_record_error(n, E_FAIL, nullptr, record > 1);
        return E_FAIL;
    }
    *result = rr.out;
    last_result_plain = plain;
    last_result_first = rr.took_first;
    return h;
}

void ole_after_call() {
    fp_flags_take();
    // most calls leave the decimal status clear: reading it back costs more
    if (dec_context()->status) dec_take_status();
}

void ole_call_failed(int line) {
    char16_t text[1024];
    ole_last_error_description(text, 1024);
    if (!text[0]) {
        // a failure without an exception is told by its name
        word v = gui_record(1) ? gui_other_value(1, PID_LASTERROR) : 0;
        if (v && gui_is_text(gui_items(v)[0])) {
            char32_t t[64];
            uint64_t k = pocket_element_count(as_pocket(gui_items(v)[0])) < 64 ? gui_text(gui_items(v)[0], t, 64) : 0;
            for (uint64_t i = 0; i < k; i++) text[i] = char16_t(t[i]);
            text[k] = 0;
        }
    }
    signal_error(ERR_DOMAIN, 371, 0, "ocxclass", line, text);
}
