// COM collections walked from APL: the IEnumVARIANT behind an object's
// DISPID_NEWENUM, its items one at a time for :For … :In, and all of them
// at once.
#include "ole_enum.h"

#include <cstring>

#include "../gui/gui_defer.h"
#include "../gui/gui_model.h"
#include "arrutil.h"
#include "enumerator.h"
#include "error.h"
#include "names.h"
#include "ole_client.h"
#include "variant_convert.h"

namespace {

// Carries one conversion through the single context pointer of gui_protected_call: v stays the
// caller's to clear, and out receives a counted value that the caller must store or release.
struct item_request {
    VARIANT* v;
    word out;
};

void convert_item(void* context) {
    auto* r = static_cast<item_request*>(context);
    temps_node one;
    temps_push(&one, nullptr);
    variant_to_array(&one.pocket, r->v, nullptr, 0, 0, 0);
    // Popped without a release, so the reference built here moves to r->out; had the conversion
    // signalled, out would still be 0.
    temps_pop(&one);
    r->out = one.pocket;
}

IEnumVARIANT* enumerator_of(word e) { return reinterpret_cast<IEnumVARIANT*>(pword(as_pocket(e), HANDLE_WORD)); }

// The slot changes only on success: the enumerator's reference moves into a new record, which then
// replaces the object. On false the object is still there.
bool make(word* slot) {
    pocket* ns = space_of_ref(*slot);
    int n = ns ? gui_object_of_space(ns) : 0;
    IEnumVARIANT* e = n ? com_get_enumerator(n) : nullptr;
    if (!e) return false;
    pocket* rec = shared_handle_new(ENUM_COM, e);
    release_slot(slot);
    *slot = as_word(rec);
    return true;
}

bool next(word* out, word* e) { return enum_variant_next(enumerator_of(*e), out) != 0; }

// Gives up the one reference the record took over in make.
void cleanup(pocket* record) {
    auto* e = reinterpret_cast<IEnumVARIANT*>(pword(record, HANDLE_WORD));
    if (e) e->Release();
}

}  // namespace

IEnumVARIANT* com_get_enumerator(int n) {
    IDispatch* d = ole_dispatch_of_object(n);
    if (!d) return nullptr;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT v;
    VariantInit(&v);
    HRESULT h = d->Invoke(DISPID_NEWENUM, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &v, nullptr,
                          nullptr);
    if (FAILED(h)) {
        VariantClear(&v);
        // some collections offer it only as a method
        h = d->Invoke(DISPID_NEWENUM, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &none, &v, nullptr,
                      nullptr);
    }
    IEnumVARIANT* e = nullptr;
    // Either type can be read through punkVal, since IDispatch derives from IUnknown and the
    // union's members share their storage.
    if (SUCCEEDED(h) && (v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH) && v.punkVal) {
        void* q = nullptr;
        if (v.punkVal->QueryInterface(IID_IEnumVARIANT, &q) == S_OK) e = static_cast<IEnumVARIANT*>(q);
    }
    // Drops the reference Invoke returned; e holds its own from QueryInterface, which the caller
    // must release.
    VariantClear(&v);
    return e;
}

uint32_t enum_variant_next(IEnumVARIANT* e, word* out) {
    VARIANT v;
    VariantInit(&v);
    ULONG fetched = 0;
    // Next answers S_FALSE at the end, which FAILED does not catch, so the fetched count decides.
    // A failing Next also ends the walk, without an error.
    if (!e || FAILED(e->Next(1, &v, &fetched)) || fetched == 0) {
        VariantClear(&v);
        return 0;
    }
    // the VARIANT is cleared on every path: a failed conversion is told after
    item_request r{&v, 0};
    uint32_t error = 0;
    bool ok = gui_protected_call(convert_item, &r, &error);
    VariantClear(&v);
    if (!ok) signal_error(error ? error : ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    release_slot(out);
    *out = r.out;
    return 1;
}

bool enumerate_all(word* slot, bool has_left) {
    if (!is_enumerator(*slot) && !com_object_enum(slot)) return false;
    // Tested after the enumerator is had, so an object without one answers false even with a left
    // argument.
    if (has_left) signal_error(ERR_NONCE, 0, 0, "ocxclass", __LINE__);
    temps_node e, items;
    temps_push(&e, add_ref(as_pocket(*slot)));
    temps_push(&items, nullptr);
    uint64_t n = 0, room = 0;
    for (;;) {
        temps_node one;
        temps_push(&one, nullptr);
        if (!enumerator_next(&one.pocket, &e.pocket)) {
            temps_pop(&one);
            break;
        }
        // Room goes 0, 8, 16, 32: the ninth item moves the first eight. The new item stays on the
        // temps list during the allocation.
        if (n == room) {
            // the items gathered so far move to a longer vector, still held
            room = room ? room * 2 : 8;
            pocket* longer = pocket_alloc(ET_NESTED, 1, room);
            word* to = gui_items(as_word(longer));
            for (uint64_t i = 0; i < room; i++) to[i] = 0;
            if (n) {
                word* from = gui_items(items.pocket);
                // Each moved cell is zeroed, otherwise releasing the old vector would also release
                // items the longer one now owns.
                for (uint64_t i = 0; i < n; i++) to[i] = from[i], from[i] = 0;
            }
            release_word(items.pocket);
            items.pocket = as_word(longer);
        }
        temps_pop(&one);
        gui_items(items.pocket)[n++] = one.pocket;
        if (weak_interrupt_waiting()) take_weak_interrupt("ocxclass", __LINE__);
    }
    // The answer has the exact length: 20 items gathered in room for 32 move to a vector of 20. No
    // items give the shared empty numeric vector, which is not simplified below.
    pocket* v = n ? pocket_alloc(ET_NESTED, 1, n) : add_ref(shared_empty_numeric());
    for (uint64_t i = 0; i < n; i++) {
        word* from = gui_items(items.pocket);
        gui_items(as_word(v))[i] = from[i], from[i] = 0;
    }
    temps_pop(&items);
    temps_pop(&e);
    release_word(items.pocket);
    release_word(e.pocket);
    release_slot(slot);
    *slot = as_word(v);
    if (n) nested_simplify(slot);
    return true;
}

void ole_enum_install() {
    enumerator_hooks.make = make;
    enumerator_hooks.next = next;
    enumerator_hooks.all = enumerate_all;
    shared_handle_cleanup[HT_OLE] = cleanup;
}
