// The IDispatch a control site offers its control: the container's ambient
// properties read, the control's events taken, and calls from another
// thread handed over to the interpreter's thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "axc_ambient.h"
#include "axc_objects.h"
#include "ocx_hosting.h"
#include "ocx_site.h"
#include "../gui/gui_model.h"
#include "../gui/wndproc.h"

// While this is above zero, the UserMode ambient answers false, so controls take themselves to be
// in design mode.
int ambient_design_count = 0;
// Takes the events that controls fire; while it is null, a method call on the dispatch gets
// DISP_E_MEMBERNOTFOUND.
HRESULT (*server_fire_event_hook)(int n, DISPID id, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                  const IID& iid) = nullptr;

namespace {

// Posted to the root window with a handover pointer in LPARAM. That pointer must reach
// ambient_invoke_message once, since that call drops the message's reference.
constexpr unsigned AMBIENT_INVOKE_MESSAGE = 2245;
constexpr int HANDOVER_WAIT_MS = 1000;   // tuned: longest wait for the interpreter's answer
constexpr int32_t LOCALE_ID = 2048;

// Means something only once interpreter_known is true; until then any thread counts as the
// interpreter's.
std::thread::id interpreter_thread;
bool interpreter_known = false;

HRESULT not_implemented(com_iface*) { return E_NOTIMPL; }

HRESULT type_info_count(com_iface*, uint32_t* count) {
    if (count) *count = 0;
    return S_OK;
}

HRESULT type_info(com_iface*, uint32_t, LCID, void** out) {
    if (out) *out = nullptr;
    return S_OK;
}

// Automation's true is -1, all bits set, not 1. The old content of v is overwritten without being
// cleared.
void bool_answer(VARIANT* v, bool b) {
    v->vt = VT_BOOL;
    v->boolVal = b ? VARIANT_BOOL(-1) : VARIANT_BOOL(0);
}

void int_answer(VARIANT* v, int32_t x) {
    v->vt = VT_I4;
    v->lVal = x;
}

// One call handed to the interpreter's thread: it works on its own copies
// only, so an answer that comes after the caller gave up lands nowhere.
struct handover {
    // One reference for the waiting caller and one for the posted message; whichever side finishes
    // last frees the record.
    std::atomic<int> refs{2};
    std::mutex lock;
    std::condition_variable answered;
    // done and abandoned are read and written under lock: the interpreter's side sets the first,
    // the caller's side the second.
    bool done = false;
    bool abandoned = false;
    int object;
    DISPID id;
    // The event interface's id, handed on to the event hook; not the reserved iid argument of
    // Invoke.
    IID iid;
    LCID lcid;
    uint16_t flags;
    DISPPARAMS params{};
    VARIANT* args = nullptr;
    VARIANT result;
    EXCEPINFO excep{};
    uint32_t arg_error = 0;
    bool want_result;
    HRESULT answer = E_FAIL;
};

// Frees the record with the last reference. It clears result too, so a result handed to the caller
// must first be replaced by an empty variant.
void handover_release(handover* h) {
    if (--h->refs > 0) return;
    for (uint32_t i = 0; i < h->params.cArgs; i++) VariantClear(&h->args[i]);
    free(h->args);
    free(h->params.rgdispidNamedArgs);
    VariantClear(&h->result);
    delete h;
}

handover* handover_new(int object, DISPID id, const IID& iid, LCID lcid, uint16_t flags, const DISPPARAMS* params,
                       bool want_result) {
    auto* h = new (std::nothrow) handover;
    if (!h) return nullptr;
    h->object = object;
    h->id = id;
    h->iid = iid;
    h->lcid = lcid;
    h->flags = flags;
    h->want_result = want_result;
    VariantInit(&h->result);
    if (params && params->cArgs) {
        h->args = static_cast<VARIANT*>(calloc(params->cArgs, sizeof(VARIANT)));
        if (!h->args) {
            // Nothing was posted, so only one reference is real. params.cArgs is still 0 here,
            // which keeps the release loop off the null args array.
            h->refs = 1;
            handover_release(h);
            return nullptr;
        }
        for (uint32_t i = 0; i < params->cArgs; i++) {
            VariantInit(&h->args[i]);
            VariantCopy(&h->args[i], &params->rgvarg[i]);
        }
        // Set only once the array exists and is filled, because handover_release trusts this
        // count.
        h->params.cArgs = params->cArgs;
    }
    h->params.rgvarg = h->args;
    if (params && params->cNamedArgs && params->rgdispidNamedArgs) {
        h->params.rgdispidNamedArgs = static_cast<DISPID*>(calloc(params->cNamedArgs, sizeof(DISPID)));
        if (h->params.rgdispidNamedArgs) {
            for (uint32_t i = 0; i < params->cNamedArgs; i++) h->params.rgdispidNamedArgs[i] = params->rgdispidNamedArgs[i];
            h->params.cNamedArgs = params->cNamedArgs;
        }
    }
    return h;
}

// Does the work of Invoke and must run on the interpreter's thread. Events go to the hook;
// property reads are answered from the site's own state.
HRESULT invoke_here(int object, DISPID id, const IID& iid, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excep, const IID& event_iid) {
    if (!IsEqualGUID(iid, GUID_NULL)) return E_INVALIDARG;
    // Emptied first, so paths that fail still leave the caller a valid variant.
    if (result) VariantInit(result);
    // The method bit is tested first: flags of 3, method and property get together, count as an
    // event.
    if (flags & DISPATCH_METHOD) {
        // the control fires an event
        if (!server_fire_event_hook) return DISP_E_MEMBERNOTFOUND;
        return server_fire_event_hook(object, id, params, result, excep, event_iid);
    }
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (!result) return E_FAIL;
    switch (id) {
        case -715: case -714: bool_answer(result, true); return S_OK;   // AutoClip, SupportsMnemonics
        case -713: {   // DisplayAsDefault: the default button of its form
            int parent = object > 1 ? gui_parent_of(object) : 0;
            bool is_default = parent && container_default_button(parent) == object;
            bool_answer(result, is_default);
            return S_OK;
        }
        case -712: case -711: case -710: case -706: bool_answer(result, false); return S_OK;
        case -709: bool_answer(result, ambient_design_count == 0); return S_OK;   // UserMode
        case -705: int_answer(result, LOCALE_ID); return S_OK;
        case -704: int_answer(result, int32_t(ocx_ambient_fore_colour(object))); return S_OK;
        case -701: int_answer(result, int32_t(ocx_ambient_back_colour(object))); return S_OK;
        case -703: {
            // the site keeps its font object; the caller gets a reference of its own
            IUnknown* font = ocx_ambient_font_object(object);
            if (!font) return DISP_E_MEMBERNOTFOUND;
            font->AddRef();
            result->vt = VT_DISPATCH;
            // No QueryInterface is made here, so the site's font object must itself implement
            // IDispatch.
            result->pdispVal = static_cast<IDispatch*>(font);
            return S_OK;
        }
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT invoke(com_iface* p, DISPID id, const IID& iid, LCID lcid, uint16_t flags, DISPPARAMS* params, VARIANT* result,
               EXCEPINFO* excep, uint32_t* arg_error) {
    if (!IsEqualGUID(iid, GUID_NULL)) return E_INVALIDARG;
    // The cast holds because com_iface_new_idispatch allocates these objects with the size of an
    // ambient_dispatch.
    const IID& event_iid = reinterpret_cast<ambient_dispatch*>(p)->event_iid;
    if (ambient_on_interpreter_thread())
        return invoke_here(p->object_number, id, iid, lcid, flags, params, result, excep, event_iid);
    return ambient_invoke_on_interpreter_thread(p->object_number, id, lcid, flags, params, result, excep, arg_error,
                                                event_iid);
}

// The order is the binary layout of IDispatch: three IUnknown slots, then its own four. Moving an
// entry makes controls call the wrong function.
const com_method methods[7] = {
    reinterpret_cast<com_method>(&site_query_interface),
    reinterpret_cast<com_method>(&site_add_ref),
    reinterpret_cast<com_method>(&site_release),
    reinterpret_cast<com_method>(&type_info_count),
    reinterpret_cast<com_method>(&type_info),
    reinterpret_cast<com_method>(&not_implemented),   // GetIDsOfNames
    reinterpret_cast<com_method>(&invoke),
};

}  // namespace

ambient_dispatch* com_iface_new_idispatch(int32_t n) {
    return reinterpret_cast<ambient_dispatch*>(com_iface_new(methods, "IDISPATCH", n, sizeof(ambient_dispatch)));
}

// Must be called on the interpreter's thread itself, as it records the id of the calling thread.
void ambient_interpreter_thread_is_this() {
    interpreter_thread = std::this_thread::get_id();
    interpreter_known = true;
}

bool ambient_on_interpreter_thread() { return !interpreter_known || std::this_thread::get_id() == interpreter_thread; }

// Posts a copy of the call and blocks until it is answered or HANDOVER_WAIT_MS has passed. No
// record, no root window, a failed post and a timeout all give E_FAIL.
HRESULT ambient_invoke_on_interpreter_thread(int object, DISPID id, LCID lcid, uint16_t flags, DISPPARAMS* params,
                                             VARIANT* result, EXCEPINFO* excep, uint32_t* arg_error,
                                             const IID& event_iid) {
    handover* h = handover_new(object, id, event_iid, lcid, flags, params, result != nullptr);
    if (!h) return E_FAIL;
    HWND root = gui_root_window();
    if (!root || !PostMessageW(root, AMBIENT_INVOKE_MESSAGE, 0, LPARAM(h))) {
        // No message will come to drop the second reference, so the count is set to 1 and the
        // release below frees the record at once.
        h->refs = 1;
        handover_release(h);
        return E_FAIL;
    }
    HRESULT answer = E_FAIL;
    {
        std::unique_lock<std::mutex> l(h->lock);
        // The test of done covers an answer that arrived before the wait began, as well as
        // spurious wake-ups.
        if (h->answered.wait_for(l, std::chrono::milliseconds(HANDOVER_WAIT_MS), [h] { return h->done; })) {
            answer = h->answer;
            if (result) {
                *result = h->result;   // moved out: the record no longer owns it
                VariantInit(&h->result);
            }
            if (excep) *excep = h->excep;
            if (arg_error) *arg_error = h->arg_error;
        } else {
            // A message not yet handled will now skip the call. One already running still
            // finishes, and its result is freed with the record.
            h->abandoned = true;
        }
    }
    // Comes after the lock's scope, since this may delete the record together with its mutex.
    handover_release(h);
    return answer;
}

// Runs on the interpreter's thread for each posted handover and gives up the message's reference
// whether or not the call was made.
LRESULT ambient_invoke_message(WPARAM, LPARAM lp) {
    auto* h = reinterpret_cast<handover*>(lp);
    if (!h) return 0;
    bool gone;
    {
        std::lock_guard<std::mutex> l(h->lock);
        gone = h->abandoned;
    }
    if (!gone) {
        // Called without the lock: a waiting caller needs it to return from its timed wait, so a
        // slow event handler would otherwise hold it past the limit.
        HRESULT a = invoke_here(h->object, h->id, GUID_NULL, h->lcid, h->flags, &h->params,
                                h->want_result ? &h->result : nullptr, &h->excep, h->iid);
        std::lock_guard<std::mutex> l(h->lock);
        h->answer = a;
        h->done = true;
        h->answered.notify_all();
    }
    handover_release(h);
    return 0;
}
