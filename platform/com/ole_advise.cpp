// The data advise holder: the sinks a data object's container registered,
// each with its format and flags, told of changes in the order they came;
// and the user type read from a class's registry key.
#include "ole_advise.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "../registry/registry.h"

namespace {

// Keeps a list of sinks and calls them when data changes. Advise adds a connection holding one
// reference to its sink, and Unadvise or the holder's last Release gives that reference back.
// SendOnDataChange walks the list in cookie order, while EnumAdvise copies it into an enumerator
// with references of its own. Sinks are held as plain IUnknown pointers, so their notification
// method is reached by its slot number. OleRegGetUserType stands apart and only reads the
// registry.
constexpr HRESULT OLE_E_NOCONNECTION = HRESULT(0x80040004), OLE_E_ADVISENOTSUPPORTED = HRESULT(0x80040003);
constexpr uint32_t ADVF_NODATA = 1, ADVF_ONLYONCE = 4, ADVF_PRIMEFIRST = 2;
// Slots 0 to 2 are QueryInterface, AddRef and Release, so 3 is the first method after them.
constexpr int SINK_ON_DATA_CHANGE = 3;

struct connection {
    uint32_t cookie;
    FORMATETC_ format;
    uint32_t flags;
    IUnknown* sink;
};

// Reads the code pointer from the table that is the object's first word and passes the object as
// the first argument. The signature is deduced from the arguments, so their types must match the
// callee's parameters exactly.
template <class R, class... A> R call_slot(void* p, int slot, A... a) {
    using fn = R (*)(void*, A...);
    return reinterpret_cast<fn>((*static_cast<void***>(p))[slot])(p, a...);
}

// IUnknown of an object that is one interface besides it.
template <class T> HRESULT query_one(T* self, const IID& iid, const IID& own, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, own)) {
        self->AddRef();
        *out = self;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The last Release lets go of every sink the object holds, then of it.
template <class T, class L> ULONG release_with_sinks(T* self, int32_t* refs, L& held) {
    // The remaining count is copied out because refs points into the object, which may be deleted
    // before the return.
    ULONG left = ULONG(--*refs);
    if (!left) {
        for (auto& h : held)
            if (h.sink) h.sink->Release();
        delete self;
    }
    return left;
}

struct holder;
// Next copies these into the caller's array, so the field order is a layout that callers depend
// on.
struct statdata {
    FORMATETC_ format;
    uint32_t flags;
    IUnknown* sink;
    uint32_t cookie;
};

// The enumerator over a snapshot of the holder's connections.
struct stat_enum final : IUnknown {
    int32_t refs = 1;
    std::vector<statdata> items;
    size_t at = 0;
    HRESULT QueryInterface(const IID& iid, void** out) override {
        static const IID enum_stat = {0x00000105, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
        return query_one(this, iid, enum_stat, out);
    }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return release_with_sinks(this, &refs, items); }
    // Callers get the enumerator as an IUnknown and reach these methods by table position, so
    // Next, Skip, Reset and Clone must stay in this order. Each sink copied out carries a
    // reference the caller must release. Asking for five with three left stores 3 in fetched and
    // answers S_FALSE.
    virtual HRESULT Next(ULONG count, statdata* out, ULONG* fetched) {
        ULONG k = 0;
        for (; k < count && at < items.size(); k++, at++) {
            out[k] = items[at];
            if (out[k].sink) out[k].sink->AddRef();
        }
        if (fetched) *fetched = k;
        return k == count ? S_OK : S_FALSE;
    }
    virtual HRESULT Skip(ULONG count) {
        at += count;
        // With three items and at = 2, skipping one reaches the end with S_OK; skipping two stops
        // there with S_FALSE.
        if (at > items.size()) {
            at = items.size();
            return S_FALSE;
        }
        return S_OK;
    }
    virtual HRESULT Reset() {
        at = 0;
        return S_OK;
    }
    virtual HRESULT Clone(IUnknown** out) {
        if (!out) return E_POINTER;
        auto* c = new (std::nothrow) stat_enum;
        if (!c) return E_OUTOFMEMORY;
        c->items = items;
        // Copying the vector copies bare pointers, and both enumerators will release them, so the
        // clone takes its own references.
        for (statdata& s : c->items)
            if (s.sink) s.sink->AddRef();
        c->at = at;
        *out = c;
        return S_OK;
    }
};

struct holder final : IDataAdviseHolder {
    int32_t refs = 1;
    // Raised before use, so the first cookie is 1. Zero stays free to mean no connection and to
    // start the walk in SendOnDataChange.
    uint32_t next_cookie = 0;
    std::vector<connection> connections;
    HRESULT QueryInterface(const IID& iid, void** out) override {
        static const IID holder_iid = {0x00000110, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
        return query_one(this, iid, holder_iid, out);
    }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return release_with_sinks(this, &refs, connections); }
    HRESULT Advise(IUnknown* data_object, const FORMATETC_* format, uint32_t flags, IUnknown* sink,
                   uint32_t* cookie) override {
        if (cookie) *cookie = 0;
        if (!sink || !format) return E_INVALIDARG;
        connection c{++next_cookie, *format, flags, sink};
        sink->AddRef();
        connections.push_back(c);
        if (cookie) *cookie = c.cookie;
        // a sink that asked for the data at once is told now
        if ((flags & ADVF_PRIMEFIRST) && data_object) {
            STGMEDIUM_ m{};
            call_slot<void>(sink, SINK_ON_DATA_CHANGE, format, &m);
            // The priming call uses up a one-time connection, so the cookie already handed back no
            // longer names anything.
            if (flags & ADVF_ONLYONCE) Unadvise(c.cookie);
        }
        return S_OK;
    }
    HRESULT Unadvise(uint32_t cookie) override {
        for (size_t i = 0; i < connections.size(); i++) {
            if (connections[i].cookie != cookie) continue;
            IUnknown* sink = connections[i].sink;
            // The entry goes before the sink is released, because Release may run sink code that
            // calls back into this holder and must find the list consistent.
            connections.erase(connections.begin() + std::ptrdiff_t(i));
            if (sink) sink->Release();
            return S_OK;
        }
        return OLE_E_NOCONNECTION;
    }
    HRESULT EnumAdvise(IUnknown** out) override {
        if (!out) return E_POINTER;
        auto* e = new (std::nothrow) stat_enum;
        if (!e) return E_OUTOFMEMORY;
        for (const connection& c : connections) {
            if (c.sink) c.sink->AddRef();
            e->items.push_back(statdata{c.format, c.flags, c.sink, c.cookie});
        }
        *out = e;
        return S_OK;
    }
    HRESULT SendOnDataChange(IUnknown*, uint32_t, uint32_t) override {
        // a sink may unadvise while it is told: walk by cookie
        uint32_t last = 0;
        // Each pass searches afresh for the lowest cookie above the last one told. With cookies 1,
        // 2 and 4, if sink 1 removes 2, the next pass finds 4. A sink added during the walk gets a
        // higher cookie and is told as well.
        for (;;) {
            const connection* next = nullptr;
            for (const connection& c : connections)
                if (c.cookie > last && (!next || c.cookie < next->cookie)) next = &c;
            if (!next) break;
            last = next->cookie;
            // Everything needed is copied out first, since next points into a vector that the call
            // below may change.
            IUnknown* sink = next->sink;
            FORMATETC_ f = next->format;
            const FORMATETC_* format = &f;
            bool once = next->flags & ADVF_ONLYONCE;
            STGMEDIUM_ m{};
            // Without this extra reference, a sink that unadvises itself could be destroyed while
            // its own method is running.
            sink->AddRef();
            call_slot<void>(sink, SINK_ON_DATA_CHANGE, format, &m);
            sink->Release();
            // If the sink has already removed itself, this finds no match and the result is
            // ignored.
            if (once) Unadvise(last);
        }
        (void)ADVF_NODATA;
        (void)OLE_E_ADVISENOTSUPPORTED;
        return S_OK;
    }
};

}  // namespace

HRESULT CreateDataAdviseHolder(IDataAdviseHolder** out) {
    if (!out) return E_INVALIDARG;
    *out = new (std::nothrow) holder;
    return *out ? S_OK : E_OUTOFMEMORY;
}

// A missing key, an unreadable value and a value that is not REG_SZ all give REGDB_E_CLASSNOTREG
// with *out null. On success the caller frees the text with CoTaskMemFree.
HRESULT OleRegGetUserType(const CLSID& clsid, uint32_t, char16_t** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    char16_t key[64] = u"CLSID\\";
    StringFromGUID2(clsid, reinterpret_cast<OLECHAR*>(key + 6), 39);
    HKEY k = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return REGDB_E_CLASSNOTREG;
    char16_t text[256];
    // Two bytes are held back, so 255 units without a terminator still leave text[255] for one.
    DWORD bytes = sizeof text - sizeof(char16_t), type = 0;
    LONG e = RegQueryValueExW(k, u"", nullptr, &type, reinterpret_cast<uint8_t*>(text), &bytes);
    RegCloseKey(k);
    if (e != ERROR_SUCCESS || type != REG_SZ) return REGDB_E_CLASSNOTREG;
    size_t units = bytes / sizeof(char16_t);
    // A stored terminator is dropped from the count, so it is not copied twice.
    if (units && text[units - 1] == 0) units--;
    text[units] = 0;
    auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((units + 1) * sizeof(char16_t)));
    if (!copy) return E_OUTOFMEMORY;
    memcpy(copy, text, (units + 1) * sizeof(char16_t));
    *out = copy;
    return S_OK;
}
