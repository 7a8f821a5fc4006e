// The IEnumUnknown a control site offers: the IUnknowns of the hosted
// controls whose owner is the site's object, in object-number order.
#include "site_enum_unknown.h"
#include "ocx_site.h"
#include "../gui/gui_model.h"

namespace {

// Walks the hosted controls of one GUI object without keeping a list of them. The enumerator holds
// only a position, and each step scans the object numbers again for the control at that position,
// so a control that comes or goes during a walk shifts what the position stands for. Next and Skip
// move it on, Reset returns it to 0 and Clone copies it.
enum_unknown_object* self_of(com_iface* p) { return reinterpret_cast<enum_unknown_object*>(p); }

// The k-th hosted control among object n's children (from 0), or null.
IUnknown* control_at(int32_t n, uint32_t k) {
    for (int c = 2; c < gui_object_limit(); c++) {
        if (gui_parent_of(c) != n) continue;
        ocx_site* s = ocx_hosted_site(c);
        IUnknown* u = s && s->control ? s->control->slots[CT_UNKNOWN] : nullptr;
        if (!u) continue;
        // Only children with a control use up k. With controls at 5 and 9 and a plain child at 7,
        // k = 1 falls to 0 at 5, passes over 7 and returns 9.
        if (k == 0) return u;
        k--;
    }
    return nullptr;
}

HRESULT eu_next(com_iface* p, ULONG count, IUnknown** out, ULONG* fetched) {
    enum_unknown_object* e = self_of(p);
    ULONG got = 0;
    while (got < count && out) {
        IUnknown* u = control_at(p->object_number, e->position);
        if (!u) break;
        // control_at gives an uncounted pointer; this reference is the caller's to release.
        u->AddRef();
        out[got++] = u;
        e->position++;
    }
    if (fetched) *fetched = got;
    // Asked for 3 with 2 left, it hands out 2 and returns S_FALSE.
    return got == count ? S_OK : S_FALSE;
}

HRESULT eu_skip(com_iface* p, ULONG count) {
    enum_unknown_object* e = self_of(p);
    ULONG done = 0;
    while (done < count && control_at(p->object_number, e->position)) e->position++, done++;
    return done == count ? S_OK : S_FALSE;
}

HRESULT eu_reset(com_iface* p) {
    self_of(p)->position = 0;
    return S_OK;
}

HRESULT eu_clone(com_iface* p, void** out) {
    if (!out) return E_POINTER;
    enum_unknown_object* c = ienumunknown_new(p->object_number);
    *out = c;
    if (!c) return E_OUTOFMEMORY;
    c->flags = self_of(p)->flags;
    c->position = self_of(p)->position;
    // A new enumerator starts at count 0; the clone goes out with the caller's one reference.
    c->head.ref_count = 1;
    return S_OK;
}

const com_method enum_unknown_methods[EU_METHODS] = {
    reinterpret_cast<com_method>(&site_query_interface), reinterpret_cast<com_method>(&site_add_ref),
    reinterpret_cast<com_method>(&iface_release_free),   reinterpret_cast<com_method>(&eu_next),
    reinterpret_cast<com_method>(&eu_skip),              reinterpret_cast<com_method>(&eu_reset),
    reinterpret_cast<com_method>(&eu_clone),
};

}  // namespace

enum_unknown_object* ienumunknown_new(int32_t n) {
    com_iface* p = com_iface_new(enum_unknown_methods, "IENUMUNKNOWN", n, sizeof(enum_unknown_object));
    return reinterpret_cast<enum_unknown_object*>(p);
}
