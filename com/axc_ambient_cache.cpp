// Cached ambient values, per object and site: a node per DISPID asked for,
// stale until read and again after the container announces a change.
#include <vector>
#include "axc_ambient_cache.h"
#include "axc_control.h"
#include "axc_iids.h"

using namespace axc;

namespace {

// Keeps ambient values in one vector shared by all objects, looked up by object and DISPID. A
// query adds a stale node on first use, fills it through the site's Invoke and then answers with
// copies until ambient_mark_stale makes the next query read again. Nodes own their VARIANT, so
// removal goes through drop_if, which clears it first. The site pointer is stored without a
// reference and serves only for comparison.
struct node {
    int object;
    IUnknown* site;   // the ambient dispatch the value came from
    DISPID id;
    bool stale;
    VARIANT value;
};
std::vector<node> cache;

struct named {
    int32_t id;
    const char16_t* name;
};
constexpr named names[] = {
    {-702, u"DISPID_AMBIENT_DISPLAYNAME"},      {-703, u"DISPID_AMBIENT_FONT"},
    {-705, u"DISPID_AMBIENT_LOCALEID"},         {-706, u"DISPID_AMBIENT_MESSAGEREFLECT"},
    {-707, u"DISPID_AMBIENT_SCALEUNITS"},       {-708, u"DISPID_AMBIENT_TEXTALIGN"},
    {-709, u"DISPID_AMBIENT_USERMODE"},         {-710, u"DISPID_AMBIENT_UIDEAD"},
    {-711, u"DISPID_AMBIENT_SHOWGRABHANDLES"},  {-712, u"DISPID_AMBIENT_SHOWHATCHING"},
    {-713, u"DISPID_AMBIENT_DISPLAYASDEFAULT"}, {-714, u"DISPID_AMBIENT_SUPPORTSMNEMONICS"},
    {-715, u"DISPID_AMBIENT_AUTOCLIP"},         {-716, u"DISPID_AMBIENT_APPEARANCE"},
    {-726, u"DISPID_AMBIENT_PALETTE"},          {-728, u"DISPID_AMBIENT_TRANSFERPRIORITY"},
    {-704, u"DISPID_AMBIENT_FORECOLOR"},        {-701, u"DISPID_AMBIENT_BACKCOLOR"},
    {-1, u"DISPID_AMBIENT_UNKNOWN"},
};

// Null when n is no live instance, has no site record or its site has no dispatch. The pointer is
// borrowed: no reference is added.
IUnknown* ambient_site(int n) {
    IUnknown** site = activex_is_instance(n) ? activex_site_record(n) : nullptr;
    return site ? site[SITE_DISPATCH] : nullptr;
}

void drop_if(bool (*gone)(const node&, int, IUnknown*), int n, IUnknown* site) {
    // Walks backwards so that an erase shifts only nodes already tested.
    for (size_t i = cache.size(); i-- > 0;)
        if (gone(cache[i], n, site)) {
            VariantClear(&cache[i].value);
            cache.erase(cache.begin() + long(i));
        }
}

}  // namespace

const char16_t* ambient_name(int32_t dispid) {
    for (const named& e : names)
        if (e.id == dispid) return e.name;
    return u"";
}

HRESULT ambient_property_query(int n, DISPID id, VARIANT* out) {
    IUnknown* site = ambient_site(n);
    if (!site) return E_FAIL;
    // values of an earlier site of the object are no longer its container's
    drop_if([](const node& e, int k, IUnknown* s) { return e.object == k && e.site != s; }, n, site);
    node* at = nullptr;
    for (node& e : cache)
        if (e.object == n && e.id == id) at = &e;
    // The new node starts stale, which sends a first query through the same read as an outdated
    // one.
    if (!at) {
        cache.push_back(node{n, site, id, true, {}});
        at = &cache.back();
        VariantInit(&at->value);
    }
    HRESULT h = S_OK;
    if (at->stale) {
        // The slot already holds a dispatch pointer typed as IUnknown, so this is a plain cast
        // without QueryInterface.
        auto* d = static_cast<IDispatch*>(static_cast<void*>(site));
        VARIANT v;
        VariantInit(&v);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        h = d->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr);
        // the container may have called back into the cache: find the node again
        at = nullptr;
        for (node& e : cache)
            if (e.object == n && e.id == id) at = &e;
        // The callback dropped the node, so the value has nowhere to go and is freed here.
        if (!at) {
            VariantClear(&v);
            return h == S_OK ? E_FAIL : h;
        }
        if (h == S_OK) {
            VariantClear(&at->value);
            // A bitwise move: the node now owns what v held, so v is not cleared on this path.
            at->value = v;
            at->stale = false;
        } else {
            VariantClear(&v);
        }
    }
    // Still stale means the read failed. The node may hold an older value, but the caller gets the
    // failure and out stays untouched.
    if (at->stale) return h == S_OK ? E_FAIL : h;
    // Initialising does not free, so out must not arrive holding a value. The caller owns the copy
    // and clears it.
    VariantInit(out);
    return VariantCopy(out, &at->value);
}

// Only sets flags; the container is not asked until the next query.
void ambient_mark_stale(int n, DISPID id) {
    for (node& e : cache)
        if (e.object == n && (id == -1 || e.id == id)) e.stale = true;
}

void ambient_cache_drop(int n) {
    drop_if([](const node& e, int k, IUnknown*) { return e.object == k; }, n, nullptr);
}
