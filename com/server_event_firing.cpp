// Events fired into APL by a hosted control or an OLEClient's object: the
// DISPID made the object's event number, the event queued while APL cannot
// run, else its callback run while the control waits with its events
// frozen, and the callback's answer written back to the control's call.
#include "server_event_firing.h"

#include <cstring>

#include "../gui/gui_class_hooks.h"
#include "../gui/gui_defer.h"
#include "../gui/gui_model.h"
#include "axc_ambient.h"
#include "client_events.h"
#include "error.h"
#include "ibeam.h"
#include "idlewait.h"
#include "incoming_calls.h"
#include "names.h"
#include "ocx_site.h"
#include "server_dispatch.h"
#include "status.h"
#include "tlib_describe.h"
#include "tlib_lookup.h"
#include "tlib_unload.h"
#include "variant_convert.h"

namespace {

// Carries an event fired by a control to its APL handler and the answer back within one COM call.
// server_fire_event finds the event's number in the object's library, looks for a handler, then
// either posts a message to the GUI queue or calls run_callback. That freezes the control, runs
// the handler and lets answer_step fill the caller's VARIANTs, an APL error there becoming
// DISP_E_TYPEMISMATCH. com_callbacks_allowed takes part in the choice and is zero while a callback
// runs.
constexpr int FIRST_OLE_EVENT = 600;
constexpr int RUN_AT_ONCE = 100;            // the handler's action: a callback
// The index counts from 0: three IUnknown methods, then GetControlInfo, OnMnemonic and
// OnAmbientPropertyChange come before it.
constexpr int FREEZE_EVENTS_SLOT = 6;       // IOleControl::FreezeEvents
constexpr uint32_t MESSAGE_HEAD = 2;        // the object's name and the event

// An object without a site record or without IOleControl is passed over in silence, so
// run_callback need not ask first. Controls count their freezes, so a call with true must be
// matched by one with false while the control lives.
void freeze(int n, bool on) {
    control_interface_table* t = ocx_site_record(n);
    IUnknown* c = t ? t->slots[CT_OLE_CONTROL] : nullptr;
    if (!c) return;
    using fn = HRESULT (*)(IUnknown*, int32_t);
    reinterpret_cast<fn>((*reinterpret_cast<void***>(c))[FREEZE_EVENTS_SLOT])(c, on ? 1 : 0);
}

// What the callback answered, made the control's: by-reference arguments
// from their items, the result from the result slot.
struct answer_job {
    temps_node* value;
    DISPPARAMS* params;
    VARIANT* result;
    uint16_t result_type;
    bool slot;
    HRESULT h;
};

void answer_step(void* context) {
    auto* a = static_cast<answer_job*>(context);
    // v serves only up to the length check: the conversions below may move the heap, so they start
    // from a->value->pocket again.
    pocket* v = as_pocket(a->value->pocket);
    uint64_t count = pocket_element_count(v);
    bool space = is_namespace_pocket(v) || is_namespace_ref(v);
    if (space || count == 1) {
        // a single item is a verdict
        bool ok = false;
        int64_t x = space ? 1 : gui_int_of(a->value->pocket, &ok);
        // Only a number equal to 0 fails the call. A namespace, or a single item that gives no
        // integer, leaves ok false and counts as S_OK.
        a->h = ok && x == 0 ? E_FAIL : S_OK;
        return;
    }
    uint32_t args = a->params ? a->params->cArgs : 0;
    uint32_t first = MESSAGE_HEAD + (a->slot ? 1 : 0);
    // Any other answer must have the shape of the whole message: with a result slot and two
    // arguments that is 2 + 1 + 2 = 5 items. An empty vector is refused here too.
    if (pocket_rank(v) != 1 || pocket_kind_of(v) != KIND_NESTED_ARRAY || count != first + args)
        signal_error(ERR_LENGTH, 0, 0, "server_event_firing", 1);
    // COM keeps arguments last first, the APL vector in source order. With two arguments and a
    // slot, first is 3: j = 0 takes item 4, the last argument, and j = 1 takes item 3.
    for (uint32_t j = 0; j < args; j++) {
        VARIANT* target = &a->params->rgvarg[j];
        if (!(target->vt & VT_BYREF)) continue;
        temps_node item;
        // items are read afresh: each conversion may move the heap
        temps_push(&item, add_ref(as_pocket(gui_items(a->value->pocket)[first + (args - 1 - j)])));
        VARIANT out;
        VariantInit(&out);
        // The type asked for is the one the reference points at: VT_BYREF | VT_I4 becomes VT_I4.
        // variant_copy_through_ref takes the converted value over, so out is not cleared here.
        out.vt = VARTYPE(target->vt & ~VT_BYREF);
        variant_from_array(&item.pocket, &out, nullptr, 0);
        temps_pop(&item);
        release_slot(&item.pocket);
        variant_copy_through_ref(target, &out);
    }
    if (a->slot) {
        temps_node item;
        temps_push(&item, add_ref(as_pocket(gui_items(a->value->pocket)[MESSAGE_HEAD])));
        // slot is set only when there is a result, so the pointer is not null here. A result of
        // undeclared type, VT_EMPTY, is asked for as a VT_VARIANT.
        a->result->vt = a->result_type == VT_EMPTY ? VARTYPE(VT_VARIANT) : a->result_type;
        variant_from_array(&item.pocket, a->result, nullptr, 0);
        temps_pop(&item);
        release_slot(&item.pocket);
    }
    a->h = S_OK;
}

void event_name(pocket* lib, uint64_t number, char16_t* out, uint32_t size) {
    member_doc_request r{};
    r.flags = MD_EVENTS | MD_NAME;
    tlib_describe_event(lib, number, &r);
    uint32_t k = 0;
    // The name is copied out before the request is cleared and cut to size - 1 units; without a
    // name, out becomes an empty string.
    for (; r.member_name && r.member_name[k] && k + 1 < size; k++) out[k] = r.member_name[k];
    out[k] = 0;
    member_doc_request_clear(&r);
}

HRESULT run_callback(int n, int event, DISPPARAMS* params, VARIANT* result, uint16_t result_type, bool slot) {
    IDispatch* dispatch = ocx_dispatch_record(n);
    freeze(n, true);
    HRESULT h = S_OK;
    temps_node extra;
    temps_push(&extra, nullptr);
    if (!ocx_read_event(params, &extra, slot ? 1 : 0)) {
        h = E_OUTOFMEMORY;
    } else {
        // events the callback causes wait their turn
        int allowed = com_callbacks_allowed;
        com_callbacks_allowed = 0;
        // marked, so that an error jumping out of the callback puts it back
        idle_serving_mark hold;
        idle_serving_hold(&hold);
        int ran = 0;
        pocket* value = gui_run_event_now(n, event, extra.pocket, &ran);
        // The former value comes back, not a fixed 1, because a caller further out may have
        // cleared it already.
        com_callbacks_allowed = allowed;
        idle_serving_release(&hold);
        temps_node held;
        temps_push(&held, value);
        if (ran != 1) {
            h = E_FAIL;
        } else if (value) {
            answer_job a{&held, params, result, result_type, slot && result, S_OK};
            uint32_t error = 0;
            h = gui_protected_call(answer_step, &a, &error) ? a.h : DISP_E_TYPEMISMATCH;
        } else if (result) {
            result->vt = VT_EMPTY;
        }
        temps_pop(&held);
        release_slot(&held.pocket);
    }
    temps_pop(&extra);
    release_slot(&extra.pocket);
    // The callback may have closed the object, or its number may now belong to another, so the
    // dispatch pointer must still match before events are let through again.
    if (gui_record(n) && ocx_dispatch_record(n) == dispatch) freeze(n, false);
    return h;
}

}  // namespace

// Uses source up, so the caller must not clear it afterwards: strings, arrays and interface
// pointers move without a copy or a new reference. Nothing is converted, so source should already
// have the target's base type.
void variant_copy_through_ref(VARIANT* target, VARIANT* source) {
    void* at = target->byref;
    VARTYPE base = VARTYPE(target->vt & ~VT_BYREF);
    if (!at) {
        VariantClear(source);
        return;
    }
    if (base & VT_ARRAY) {
        auto** place = static_cast<SAFEARRAY**>(at);
        if (*place) SafeArrayDestroy(*place);
        *place = (source->vt & VT_ARRAY) ? source->parray : nullptr;
        if (!(source->vt & VT_ARRAY)) VariantClear(source);
        return;
    }
    switch (base) {
        case VT_I2: case VT_BOOL: memcpy(at, &source->iVal, 2); break;
        case VT_I4: case VT_R4: case VT_ERROR: memcpy(at, &source->lVal, 4); break;
        case VT_R8: case VT_CY: case VT_DATE: memcpy(at, &source->dblVal, 8); break;
        case VT_UI1: memcpy(at, &source->bVal, 1); break;
        case VT_BSTR: {
            auto* place = static_cast<BSTR*>(at);
            SysFreeString(*place);
            *place = source->vt == VT_BSTR ? source->bstrVal : nullptr;
            if (source->vt != VT_BSTR) VariantClear(source);
            break;
        }
        case VT_DISPATCH: case VT_UNKNOWN: {
            auto** place = static_cast<IUnknown**>(at);
            // The types must match exactly: a VT_DISPATCH source for a VT_UNKNOWN target is
            // released and the target left null.
            if (*place) (*place)->Release();
            *place = source->vt == base ? source->punkVal : nullptr;
            if (source->vt != base) VariantClear(source);
            break;
        }
        case VT_VARIANT: {
            auto* place = static_cast<VARIANT*>(at);
            VariantClear(place);
            *place = *source;   // moved in
            break;
        }
        default: VariantClear(source); return;
    }
}

HRESULT server_fire_event(int n, DISPID id, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, const IID& iid) {
    // The early S_OK returns below then leave the control an empty result.
    if (result) VariantInit(result);
    // the library moves with the heap: it is read again after anything that allocates
    pocket* lib = gui_record(n) ? ole_object_library(n) : nullptr;
    uint64_t number = 0;
    if (!lib || !tlib_event_by_dispid(lib, iid, id, nullptr, nullptr, &number)) return S_OK;
    // Event number 3 of the library is GUI event 603.
    int event = FIRST_OLE_EVENT + int(number);
    word entry;
    int action = gui_handler(n, event, &entry);
    if (!action) return S_OK;   // nobody listens: nothing to read
    bool allowed = com_callbacks_allowed || idle_pumps_serving;
    // Kept apart from allowed, so that the status line below appears only for a callback that
    // would otherwise have run at once.
    bool queued_anyway = ocx_queues_events(n) || action != RUN_AT_ONCE;
    if (!allowed || queued_anyway) {
        temps_node message;
        temps_push(&message, nullptr);
        if (ocx_read_event(params, &message, 0))
            gui_post_event(n, event, message.pocket);
        else
            status_write(u"Unexpected error reading event.", STATUS_ERROR);
        temps_pop(&message);
        release_slot(&message.pocket);
        if (!queued_anyway) {
            char16_t name[256], line[320];
            // read again: the message's making may have moved the library
            event_name(gui_record(n) ? ole_object_library(n) : nullptr, number, name, 256);
            const char16_t* head = u"Nested ActiveX event (";
            uint32_t k = 0;
            for (const char16_t* s = head; *s; s++) line[k++] = *s;
            // The bound leaves room for the tail: 300 units, 11 more and the closing zero make 312
            // of the 320.
            for (const char16_t* s = name; *s && k < 300; s++) line[k++] = *s;
            for (const char16_t* s = u") detected."; *s; s++) line[k++] = *s;
            line[k] = 0;
            status_write(line, STATUS_INFO);
        }
        // The control goes on with an empty result and its by-reference arguments unchanged, since
        // the handler has not run yet.
        return S_OK;
    }
    member_doc_request r{};
    r.flags = MD_EVENTS | MD_RESULT;
    uint16_t type = uint16_t(tlib_describe_event(lib, number, &r));
    member_doc_request_clear(&r);
    // A void event gets no slot; one of undeclared type gets it only if variant_substitute(1) says
    // so.
    bool slot = result && type != VT_VOID && (type != VT_EMPTY || variant_substitute(1));
    HRESULT h = run_callback(n, event, params, result, type, slot);
    if (h == E_OUTOFMEMORY)
        status_write(u"Not enough memory to process ActiveX event", STATUS_ERROR);
    else if (FAILED(h))
        status_write(u"Unexpected error processing ActiveX event", STATUS_ERROR);
    if (FAILED(h) && result) VariantClear(result);
    return h;
}

void server_event_firing_install() { server_fire_event_hook = server_fire_event; }
