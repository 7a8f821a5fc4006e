// Calls from COM clients into an exported object's APL members: the VARIANT
// arguments made a right argument, the function run under its own trap in
// the object's namespace, its result made a VARIANT, and an APL error, or a
// LastError the code set, returned as a COM exception.
#include <cstring>
#include "comexport.h"
#include "utf8form.h"
#include "ole_client.h"
#include "server_dispatch.h"
#include "server_call_cache.h"
#include "server_objects.h"
#include "server_registration.h"
#include "server_trap.h"
#include "variant_convert.h"
#include "callline.h"
#include "dmx.h"
#include "error.h"
#include "evaluator.h"
#include "structural.h"
#include "execute.h"
#include "fnbody.h"
#include "fncall.h"
#include "names.h"
#include "op.h"
#include "quickline.h"
#include "root.h"
#include "tokens.h"
#include "wrapcall.h"
#include "../gui/gui_defer.h"
#include "../gui/gui_model.h"

int com_callbacks_allowed = 0;

namespace {

constexpr unsigned SERVER_CALL_CODE = 171;   // the frame of the line a call stands on (as ⎕DQ's)
constexpr uint32_t NAME_UNITS = 256;
constexpr uint32_t DESCRIPTION_MAX = 255;
constexpr int CONVERSION_DEPTH = 2048;

struct member_call {
    int n;
    const char16_t* com_name;
    DISPPARAMS* params;
    VARIANT* result;
    EXCEPINFO* excep;
    uint16_t flags;
    HRESULT h;
    int apl_error;   // the number of an APL error the member did not trap
    char16_t error_text[DESCRIPTION_MAX + 1];   // and its message, as ⎕EM gives it
    uint32_t error_length;
    temps_node* space;      // the client's namespace, given back after the call
    temps_node* instance;   // and its pending instance
    const server_call_key* key;   // how the call came in, when known
};

// The client's namespace and pending instance made current again, as the
// space frame's pop does; the nodes keep their own counts.
void give_back_space(member_call* c) {
    word space = c->space->pocket;
    if (is_pocket_word(space) && is_namespace_pocket(as_pocket(space)))
        switch_space_and_slot47(as_pocket(space), c->instance->pocket);
    else
        set_space_and_slot47(space, c->instance->pocket);
}

HRESULT trapped_failure(uint32_t error) { return error == 1 ? E_FAIL : DISP_E_TYPEMISMATCH; }

constexpr DISPID NAMED_PARAM_LIMIT = 256;   // more parameters than any member's description can name

bool is_missing(const VARIANT* v) { return !v || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND); }

// Where the arguments sit: those given by place fill the first places in
// source order, a named one sits at its parameter's DISPID, and the value of
// a put (named, but by a negative DISPID) comes after them all.
struct argument_layout {
    uint32_t named;   // entries of rgdispidNamedArgs
    uint32_t plain;   // given by place
    uint32_t puts;    // put values
    uint32_t span;    // places before the put values
};

bool by_name(DISPID id) { return id >= 0; }

argument_layout layout_of(const DISPPARAMS* p) {
    argument_layout l{};
    l.named = p->rgdispidNamedArgs ? (p->cNamedArgs < p->cArgs ? p->cNamedArgs : p->cArgs) : 0;
    l.plain = p->cArgs - l.named;
    l.span = l.plain;
    for (uint32_t k = 0; k < l.named; k++) {
        DISPID id = p->rgdispidNamedArgs[k];
        if (!by_name(id)) l.puts++;
        else if (id < NAMED_PARAM_LIMIT && uint32_t(id) + 1 > l.span) l.span = uint32_t(id) + 1;
    }
    return l;
}

// The argument at place i (0 first), or null where nothing was given.
const VARIANT* argument_at(const DISPPARAMS* p, const argument_layout& l, uint32_t i) {
    if (i < l.plain) return &p->rgvarg[p->cArgs - 1 - i];
    uint32_t put = i - l.span;
    for (uint32_t k = 0; k < l.named; k++) {
        DISPID id = p->rgdispidNamedArgs[k];
        if (by_name(id) ? uint32_t(id) == i : i >= l.span && put-- == 0) return &p->rgvarg[k];
    }
    return nullptr;
}

// Named arguments each name a parameter once, and not one that an argument
// given by place already fills.
bool named_arguments_fit(const DISPPARAMS* p) {
    if (p->rgdispidNamedArgs && p->cNamedArgs > p->cArgs) return false;
    argument_layout l = layout_of(p);
    for (uint32_t k = 0; k < l.named; k++) {
        DISPID id = p->rgdispidNamedArgs[k];
        if (!by_name(id)) continue;
        if (id >= NAMED_PARAM_LIMIT || uint32_t(id) < l.plain) return false;
        for (uint32_t j = 0; j < k; j++)
            if (p->rgdispidNamedArgs[j] == id) return false;
    }
    return true;
}

}  // namespace

// The arguments in parameter order, trailing missing ones dropped; a missing
// one before a given one keeps its place (as ⎕NULL).
uint32_t given_arguments(const DISPPARAMS* p) {
    argument_layout l = layout_of(p);
    uint32_t k = l.span + l.puts;
    while (k > 0 && is_missing(argument_at(p, l, k - 1))) k--;
    return k;
}

namespace {

void convert_argument(word* slot, const VARIANT* v) {
    if (is_missing(v)) {
        VARIANT null_value;
        VariantInit(&null_value);
        null_value.vt = VT_NULL;
        variant_to_array(slot, &null_value, nullptr, 0, 0, 0);
        return;
    }
    variant_to_array(slot, v, nullptr, 0, 0, 0);
}

}  // namespace

// Rarg from the arguments: one alone, several as a vector of items.
void build_right_argument(DISPPARAMS* p, uint32_t count) {
    release_register(Rarg);
    argument_layout l = layout_of(p);
    if (count == 1) {
        temps_node one;
        temps_push(&one, nullptr);
        convert_argument(&one.pocket, argument_at(p, l, 0));
        temps_pop(&one);
        Rarg.pocket = one.pocket;
        return;
    }
    temps_node v;
    temps_push(&v, pocket_alloc(ET_NESTED, 1, count));
    for (uint32_t i = 0; i < count; i++) gui_items(v.pocket)[i] = as_word(add_ref(shared_zero()));
    for (uint32_t i = 0; i < count; i++) {
        temps_node one;
        temps_push(&one, nullptr);
        convert_argument(&one.pocket, argument_at(p, l, i));
        word* cell = &gui_items(v.pocket)[i];
        release_slot(cell);
        *cell = one.pocket;
        temps_pop(&one);
    }
    nested_content_kind(&v.pocket);
    temps_pop(&v);
    Rarg.pocket = v.pocket;
}

uint32_t server_arguments(DISPPARAMS* p) {
    if (!named_arguments_fit(p)) return 0;
    uint32_t count = given_arguments(p);
    if (count) build_right_argument(p, count);
    return count;
}

namespace {

// The message of the error just ended (a ⎕SIGNAL's own text, or the error's
// name), cut to what a description holds; a pair is never cut in two.
void keep_error_text(member_call* c) {
    c->error_length = 0;
    word em = as_word(dmx_current_property(10));
    gui_text_view v{};
    uint64_t k = gui_text_view_of(em, &v) ? v.n : 0;
    uint32_t u = 0;
    for (uint64_t i = 0; i < k && i < DESCRIPTION_MAX; i++) {
        char32_t ch = v.type == ET_WCHAR8    ? static_cast<const uint8_t*>(v.data)[i]
                      : v.type == ET_WCHAR16 ? static_cast<const char16_t*>(v.data)[i]
                                             : static_cast<const char32_t*>(v.data)[i];
        if (ch < 0x10000) {
            if (u + 1 > DESCRIPTION_MAX) break;
            c->error_text[u++] = char16_t(ch);
        } else {
            if (u + 2 > DESCRIPTION_MAX) break;
            u += utf16_encode_char(ch, c->error_text + u);
        }
    }
    c->error_length = u;
    release_slot(&em);
}

void exception_info(int n, EXCEPINFO* e, const member_call* c) {
    memset(e, 0, sizeof *e);
    int error = c->apl_error;
    const char16_t* text = c->error_text;
    uint32_t k = c->error_length;
    if (!k) {
        text = error_message_text(uint32_t(error));
        while (text && text[k] && k < DESCRIPTION_MAX) k++;
    }
    e->bstrDescription = SysAllocStringLen(text, k);
    e->wCode = uint16_t(error_number_for_en(uint32_t(error)));
    char16_t progid[64], description[64];
    server_progid(n, progid, description);
    e->bstrSource = SysAllocString(progid);
}

// The counted value r made the call's result, then let go.
void give_result(member_call* c, word r, bool wanted) {
    temps_node value;
    temps_push(&value, nullptr);
    value.pocket = r;
    if (wanted && r) {
        if (c->result->vt == VT_EMPTY) c->result->vt = VT_VARIANT;
        variant_from_array(&value.pocket, c->result, nullptr, 0);
    } else if (c->result) {
        c->result->vt = VT_EMPTY;
    }
    temps_pop(&value);
    release_slot(&value.pocket);
}

// The function of the node (held in *node) run on the arguments; its value
// into the result. The name is read only before the function runs.
void call_function(member_call* c, temps_node* node, const char16_t* apl_name, uint32_t apl_length,
                   export_member* m) {
    pocket* record = defined_function_of(sn_value(as_pocket(node->pocket)));
    uint32_t header = record ? record_header_flags(record) : HF_RIGHT | HF_RESULT;
    bool has_result = (header & HF_RESULT) != 0;
    if (c->result) c->result->vt = has_result ? comexport_param_type(m, 0) : VARTYPE(VT_VOID);
    if (!named_arguments_fit(c->params)) {
        c->h = DISP_E_PARAMNOTFOUND;
        return;
    }
    uint32_t count = given_arguments(c->params);
    bool takes_right = (header & HF_RIGHT) != 0;
    // a property read of a function that needs its argument, or that its
    // description says takes one: no such property, so that a client goes
    // on to call it as a method with its arguments
    const export_signature* sig = m ? m->signature : nullptr;
    bool declared = sig && sig->count > 1 && sig->count - 1 > comexport_optional_count(sig);
    if (count == 0 && c->flags == DISPATCH_PROPERTYGET && (takes_right || declared)) {
        c->h = DISP_E_MEMBERNOTFOUND;
        return;
    }
    if (takes_right != (count > 0)) {
        c->h = E_INVALIDARG;
        return;
    }
    release_register(Larg);
    release_slot(&PFUNCTION);
    bool wanted = c->result && c->result->vt != VT_VOID;
    if (takes_right) {
        build_right_argument(c->params, count);
        // read after the argument is made: its allocations move the heap
        PFUNCTION = as_word(add_ref(as_pocket(sn_value(as_pocket(node->pocket)))));
        // a one-line function of a scalar answers without a frame, as it
        // does when a line of the workspace calls it
        quick_value q;
        if ((!c->key || !c->key->quick_refused) && quick_outside_call_answer(PFUNCTION, Rarg.pocket, q)) {
            release_slot(&PFUNCTION);
            if (wanted && !q.source && (c->result->vt == VT_VARIANT || c->result->vt == VT_EMPTY)) {
                // a number made here is made a VARIANT at once, as its
                // scalar would be, without the scalar
                release_register(Rarg);
                memset(c->result, 0, sizeof *c->result);
                if (q.is_float) {
                    c->result->vt = VT_R8;
                    c->result->dblVal = q.d;
                } else {
                    c->result->vt = VT_I4;
                    c->result->lVal = q.i;
                }
                return;
            }
            word r = q.source ? as_word(add_ref(as_pocket(q.source))) : as_word(quick_value_pocket(q));
            release_register(Rarg);
            give_result(c, r, wanted);
            return;
        }
    } else {
        // a niladic function is called by its name, as ⍎ calls it
        PFUNCTION = TK_EXECUTE;
        execute_value_optional = !has_result;
        char16_t text[NAME_UNITS];
        for (uint32_t i = 0; i < apl_length; i++) text[i] = apl_name[i];
        text[apl_length] = 0;
        release_register(Rarg);
        Rarg.pocket = as_word(wide_string_array(text));
    }
    uint8_t expected = result_expected;
    result_expected = wanted;
    release_register(Rslt);
    calling_line_keep(SERVER_CALL_CODE);
    int error = run_now_protected(CALLER_OLE_EVENT);
    result_expected = expected;
    if (error == -1) {
        // a trap's action that did not branch: the function could only stay
        // suspended, so the call ends with the error the trap took, by its
        // number (its ⎕DMX went with the frames)
        calling_line_restore(SERVER_CALL_CODE);
        c->apl_error = int(uint32_t(error_number_word));
        c->error_length = 0;
        if (!c->apl_error) c->h = E_FAIL;
        return;
    }
    if (error) {
        calling_line_restore(SERVER_CALL_CODE);
        c->apl_error = error;
        keep_error_text(c);
        return;
    }
    operator_frame_pop();
    word r = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    release_slot(&PFUNCTION);
    release_register(Rarg);
    give_result(c, r, wanted);
}

// A variable is a property without indices: a get given arguments, or a
// put given more than its value, is refused rather than read or stored whole.
void access_variable(member_call* c, temps_node* node) {
    if (c->flags & DISPATCH_PROPERTYPUT) {
        if (c->params->cArgs < 1) {
            c->h = E_INVALIDARG;
            return;
        }
        if (c->params->cArgs > 1) {
            c->h = DISP_E_BADPARAMCOUNT;
            return;
        }
        temps_node v;
        temps_push(&v, nullptr);
        variant_to_array(&v.pocket, &c->params->rgvarg[0], nullptr, 0, 0, 0);
        temps_pop(&v);
        word* slot = &sn_value(as_pocket(node->pocket));
        release_slot(slot);
        *slot = v.pocket;
        return;
    }
    if (!(c->flags & DISPATCH_PROPERTYGET) || !c->result) {
        c->h = E_FAIL;
        return;
    }
    if (c->params->cArgs > 0) {
        c->h = DISP_E_BADPARAMCOUNT;
        return;
    }
    c->result->vt = VT_VARIANT;
    temps_node v;
    temps_push(&v, add_ref(as_pocket(sn_value(as_pocket(node->pocket)))));
    variant_from_array(&v.pocket, c->result, nullptr, 0);
    temps_pop(&v);
    release_slot(&v.pocket);
}

// The member of the call: from the row kept for it, else looked up by name
// in the current namespace (ns), and kept when LastError is empty.
struct member_found {
    pocket* node;
    const char16_t* name;
    uint32_t length;
    export_member* member;
};

bool find_member(member_call* c, pocket* ns, bool empty, const server_call_row* r, member_found* f) {
    if (r) {
        *f = {r->node, r->name, r->name_length, r->member};
        return true;
    }
    uint32_t length = 0, com_length = 0;
    while (c->com_name[com_length]) com_length++;
    const char16_t* name = comexport_resolve_name(c->n, c->com_name, com_length, c->flags, &length);
    if (!name || length == 0 || length >= NAME_UNITS) return false;
    char32_t text[NAME_UNITS];
    for (uint32_t i = 0; i < length; i++) text[i] = name[i];
    pocket* found = gui_lookup_name(text, length);
    if (!found) return false;
    *f = {found, name, length, comexport_find_function(c->n, name, length)};
    // a name of the namespace's own; one found along ⎕PATH may change without the trees changing
    if (c->key && empty && length < CALL_NAME_UNITS && node_owner_space(found) == ns) {
        server_call_row r{};
        r.iface = c->key->iface;
        r.id = c->key->id;
        r.flags = c->flags;
        r.n = c->n;
        r.space = ns;
        r.node = found;
        r.member = f->member;
        r.result_type = comexport_param_type(f->member, 0);
        r.name_length = length;
        for (uint32_t i = 0; i < length; i++) r.name[i] = name[i];
        server_call_row_keep(r);
    }
    return true;
}

void member_step(void* context) {
    auto* c = static_cast<member_call*>(context);
    const server_call_row* row = c->key ? server_call_row_of(c->key->iface, c->n, c->key->id, c->flags) : nullptr;
    pocket* ns = row ? row->space : server_object_space(c->n);
    if (!ns) {
        c->h = E_FAIL;
        return;
    }
    // the client's namespace waits in the caller's nodes, not in a heap
    // frame: it comes back here, or after the trap when the step fails
    // (its counts only lower: the row still stands after)
    switch_current_space(ns, true);
    // LastError starts clear: what the member sets in it fails the call (a
    // row stands only while it stays empty)
    bool empty = row || server_last_error_known_empty(c->n) || !gui_other_value(c->n, PID_LASTERROR);
    if (!empty) gui_other_store(c->n, PID_LASTERROR, ole_error_value_make(S_OK, nullptr, false));
    member_found f;
    if (!find_member(c, ns, empty, row, &f)) {
        c->h = DISP_E_MEMBERNOTFOUND;
    } else {
        unsigned cls = sn_class(f.node);
        temps_node node;
        temps_push(&node, add_ref(f.node));
        if (cls == NC_VARIABLE) access_variable(c, &node);
        else if (cls == NC_FUNCTION) call_function(c, &node, f.name, f.length, f.member);
        else c->h = E_FAIL;
        temps_pop(&node);
        release_slot(&node.pocket);
    }
    give_back_space(c);
    c->space = nullptr;
}

// LastError set by the member: the call fails with it.
void last_error_step(void* context) {
    auto* c = static_cast<member_call*>(context);
    word v = gui_record(c->n) ? gui_other_value(c->n, PID_LASTERROR) : 0;
    if (!v) {
        server_last_error_note_empty(c->n);
        return;
    }
    HRESULT h = S_OK;
    pocket* normal = ole_error_from_value(v, &h);
    if (h == S_OK) {
        word w = as_word(normal);
        release_slot(&w);
        return;
    }
    temps_node held;
    temps_push(&held, normal);
    if (c->excep) {
        memset(c->excep, 0, sizeof *c->excep);
        word* items = gui_items(held.pocket);
        c->excep->bstrDescription = ole_text_bstr(items[1]);
        c->excep->bstrHelpFile = ole_text_bstr(items[2]);
        c->excep->bstrSource = ole_text_bstr(items[6]);
        bool ok = false;
        c->excep->dwHelpContext = uint32_t(gui_int_of(items[3], &ok));
        c->excep->scode = SCODE(gui_int_of(items[4], &ok));
        c->excep->wCode = uint16_t(gui_int_of(items[5], &ok));
    }
    temps_pop(&held);
    release_slot(&held.pocket);
    c->h = h;
}

}  // namespace

HRESULT server_member_call(int n, const char16_t* name, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                           uint16_t flags, const server_call_key* key) {
    temps_node space, instance;
    temps_push(&space, current_space() ? add_ref(current_space()) : nullptr);
    word pending = root_slot(RS_PENDING_INSTANCE);
    temps_push(&instance, is_pocket_word(pending) ? add_ref(as_pocket(pending)) : nullptr);
    member_call c{n, name, params, result, excep, flags, S_OK, 0, {}, 0, &space, &instance, key};
    uint32_t error = 0;
    if (!server_trapped_call(member_step, &c, &error)) c.h = trapped_failure(error);
    if (c.space) give_back_space(&c);
    temps_pop(&instance);
    temps_pop(&space);
    release_slot(&instance.pocket);
    release_slot(&space.pocket);
    if (c.apl_error) {
        if (excep) {
            exception_info(n, excep, &c);
            c.h = DISP_E_EXCEPTION;
        } else {
            c.h = E_FAIL;
        }
    }
    // a LastError still empty needs no trap to read
    if (c.h == S_OK && !server_last_error_known_empty(n)) {
        if (!server_trapped_call(last_error_step, &c, &error)) c.h = trapped_failure(error);
    }
    if (c.h != S_OK && result) result->vt = VT_EMPTY;
    return c.h;
}
