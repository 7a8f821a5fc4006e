// Finding class objects: those this process registered, then in-process
// servers named in the registry (a shared object under InprocServer32,
// asked through its DllGetClassObject). Classes served by another program
// cannot be started here. Also the running-object table and "clsid:"
// monikers, which bind through the same road.
#include <dlfcn.h>

#include <cstring>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "../registry/registry.h"
#include "com_types.h"
#include "../native_lib/native_lib.h"
#include "utf8form.h"

namespace {

// Keeps two tables of counted COM objects, class factories and running objects, each entry found
// by class and removed by cookie. A class request tries the registered factories, then a shared
// object named in the registry, and answers an error where only another program serves the class.
// Creating an instance goes through that request, and a "clsid:" moniker binds by creating an
// instance. One mutex guards both tables, and references are dropped after it is released.
struct class_entry {
    CLSID clsid;
    IUnknown* factory;   // counted
    uint32_t cookie;
};
struct running_entry {
    CLSID clsid;
    IUnknown* object;   // counted
    uint32_t cookie;
};

// Not recursive: a Release made while it is held could run a destructor that calls back into these
// functions and locks up the thread.
std::mutex lock;
// Never destroyed: references may be released by other objects' teardown at exit.
auto& classes = *new std::vector<class_entry>;
auto& running = *new std::vector<running_entry>;
// Both tables draw from this counter, so a class cookie does not match a running object.
uint32_t next_cookie = 1;

typedef HRESULT (*get_class_object_fn)(const CLSID&, const IID&, void**);

// The default value of HKCR\CLSID\{clsid}\<sub> into out.
bool class_key_value(const CLSID& clsid, const char16_t* sub, char16_t* out, DWORD room) {
    // The prefix fills places 0 to 5, the braced identifier 6 to 43 and the backslash 44, over the
    // identifier's terminator. That leaves 82 characters for sub; a longer one is cut.
    char16_t path[128];
    memcpy(path, u"CLSID\\", 6 * 2);
    StringFromGUID2(clsid, path + 6, 39);
    size_t at = 6 + 38, n = 0;
    path[at++] = u'\\';
    while (sub[n] && at + 1 < 128) path[at++] = sub[n++];
    path[at] = 0;
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    // One character is held back because registry text may come without a terminator; the zero
    // written at size / 2 then always fits.
    DWORD type = 0, size = (room - 1) * 2;
    LONG r = RegQueryValueExW(key, u"", nullptr, &type, reinterpret_cast<uint8_t*>(out), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    out[size / 2] = 0;
    return true;
}

HRESULT inproc_class_object(const CLSID& clsid, const IID& iid, void** out) {
    char16_t path[1024];
    // A missing or empty value counts as not registered, the one answer after which
    // CoGetClassObject looks further.
    if (!class_key_value(clsid, u"InprocServer32", path, 1024) || !path[0]) return REGDB_E_CLASSNOTREG;
    char file[4096];
    size_t k = 0;
    for (uint64_t i = 0; path[i];) {
        uint32_t c = utf16_next(path, UINT64_MAX, &i);
        // a lone surrogate would name another library
        if (k + 4 >= sizeof file || !utf8_scalar(c)) return CO_E_DLLNOTFOUND;
        k += utf8_encode_char(c, file + k);
    }
    file[k] = 0;
    // loaded once and kept: objects it made may outlive any one request
    // found as the system finds a server's library: the program's own folder first
    int error = 0;
    void* lib = native_library_open(file, &error);
    if (!lib) return CO_E_DLLNOTFOUND;
    auto get = reinterpret_cast<get_class_object_fn>(dlsym(lib, "DllGetClassObject"));
    if (!get) return CO_E_ERRORINDLL;
    // The server's own result is passed on, so its refusal of iid reaches the caller unchanged.
    return get(clsid, iid, out);
}

}  // namespace

HRESULT OleInitialize(void*) { return S_OK; }
HRESULT CoInitializeSecurity(void*, long, void*, void*, uint32_t, uint32_t, void*, uint32_t, void*) {
    return S_OK;
}

namespace {
IUnknown* message_filter = nullptr;
}

HRESULT CoRegisterMessageFilter(IUnknown* filter, IUnknown** previous) {
    // The new filter is counted before the old one can be released, so registering the same filter
    // again does not destroy it.
    if (filter) filter->AddRef();
    IUnknown* before = message_filter;
    message_filter = filter;
    // The table's reference to the old filter passes to the caller if it asked for it, and is
    // released otherwise.
    if (previous) *previous = before;
    else if (before) before->Release();
    return S_OK;
}

HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* factory, uint32_t, uint32_t, uint32_t* cookie) {
    if (!factory || !cookie) return E_INVALIDARG;
    // The table's own reference; it lasts until the cookie is revoked or the layer is reset. A
    // class may be registered twice, and the earlier entry is then the one found.
    factory->AddRef();
    std::lock_guard<std::mutex> g(lock);
    *cookie = next_cookie++;
    classes.push_back({clsid, factory, *cookie});
    return S_OK;
}

HRESULT CoRevokeClassObject(uint32_t cookie) {
    IUnknown* gone = nullptr;
    {
        std::lock_guard<std::mutex> g(lock);
        for (size_t i = 0; i < classes.size(); i++)
            if (classes[i].cookie == cookie) {
                gone = classes[i].factory;
                // Erasing shifts the later entries, which does no harm as the loop ends here.
                classes.erase(classes.begin() + long(i));
                break;
            }
    }
    // An unknown cookie, or one already revoked, finds nothing and is an error.
    if (!gone) return E_INVALIDARG;
    gone->Release();
    return S_OK;
}

HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, void*, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    IUnknown* own = nullptr;
    {
        std::lock_guard<std::mutex> g(lock);
        for (const class_entry& e : classes)
            if (IsEqualGUID(e.clsid, clsid)) {
                own = e.factory;
                // Counted while the lock is held: a revoke on another thread could otherwise
                // release the last reference before the query below.
                own->AddRef();
                break;
            }
    }
    // A registered factory settles the request whatever the context is; if it lacks iid, its error
    // is returned and the registry is not read.
    if (own) {
        HRESULT h = own->QueryInterface(iid, out);
        own->Release();
        return h;
    }
    if (context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) {
        HRESULT h = inproc_class_object(clsid, iid, out);
        // A server that is registered but fails to load or to answer ends the search with its own
        // error.
        if (h != REGDB_E_CLASSNOTREG) return h;
    }
    char16_t path[1024];
    // The value only shows that a separate program serves the class; its path is not used.
    if ((context & CLSCTX_LOCAL_SERVER) && class_key_value(clsid, u"LocalServer32", path, 1024))
        return CO_E_SERVER_EXEC_FAILURE;
    return REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    IClassFactory* f = nullptr;
    HRESULT h = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&f));
    if (FAILED(h)) return h;
    h = f->CreateInstance(outer, iid, out);
    // The factory was needed only for this call; the new object lives on by the reference in out.
    f->Release();
    return h;
}

HRESULT RegisterActiveObject(IUnknown* object, const CLSID& clsid, uint32_t, uint32_t* cookie) {
    if (!object || !cookie) return E_INVALIDARG;
    // The table keeps the object alive, so its owner must revoke the cookie before the object can
    // go away.
    object->AddRef();
    std::lock_guard<std::mutex> g(lock);
    *cookie = next_cookie++;
    running.push_back({clsid, object, *cookie});
    return S_OK;
}

HRESULT RevokeActiveObject(uint32_t cookie, void*) {
    IUnknown* gone = nullptr;
    {
        std::lock_guard<std::mutex> g(lock);
        for (size_t i = 0; i < running.size(); i++)
            if (running[i].cookie == cookie) {
                gone = running[i].object;
                running.erase(running.begin() + long(i));
                break;
            }
    }
    if (!gone) return E_INVALIDARG;
    gone->Release();
    return S_OK;
}

HRESULT GetActiveObject(const CLSID& clsid, void*, IUnknown** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::lock_guard<std::mutex> g(lock);
    for (const running_entry& e : running)
        if (IsEqualGUID(e.clsid, clsid)) {
            // The caller gets a reference of its own, taken under the lock so that a revoke cannot
            // free the object first. With several objects of one class the earliest registered is
            // given.
            e.object->AddRef();
            *out = e.object;
            return S_OK;
        }
    return MK_E_UNAVAILABLE;
}

void com_layer_reset() {
    // The pointers are moved out with their references, so the tables are already empty when a
    // Release below runs foreign code. Cookies go on counting, so an old one does not match a new
    // entry.
    std::vector<IUnknown*> gone;
    {
        std::lock_guard<std::mutex> g(lock);
        for (const class_entry& e : classes) gone.push_back(e.factory);
        for (const running_entry& e : running) gone.push_back(e.object);
        classes.clear();
        running.clear();
    }
    for (IUnknown* u : gone) u->Release();
}

// ---- monikers ----

namespace {

// An object of the layer's own counting its references, answering for
// IUnknown and its one interface, freed with its last reference.
template <class Interface, const IID& own_iid>
struct counted_object : Interface {
    // The creator holds the first reference, which is why the functions that make these objects
    // hand them out without AddRef.
    std::atomic<ULONG> refs{1};
    // Release deletes through this base, so the destructor must be virtual to destroy the derived
    // object.
    virtual ~counted_object() = default;
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, own_iid)) {
            AddRef();
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        // The count is taken from the decrement itself: only one thread sees 0, and nothing is
        // read from the object after it is deleted.
        ULONG n = --refs;
        if (!n) delete this;
        return n;
    }
};

struct bind_context final : counted_object<IBindCtx, IID_IBindCtx> {};

// A class moniker: binding creates an instance of the class.
struct class_moniker final : counted_object<IMoniker, IID_IMoniker> {
    CLSID clsid;
    explicit class_moniker(const CLSID& c) : clsid(c) {}
    HRESULT BindToObject(IBindCtx*, IMoniker*, const IID& iid, void** out) override {
        // Each bind makes a new instance; the bind context and the left moniker are not used.
        return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, out);
    }
    // The text takes 6 + 36 characters, a colon and the terminator, 44 in all. It is task memory,
    // which the caller frees with CoTaskMemFree.
    HRESULT GetDisplayName(IBindCtx*, IMoniker*, OLECHAR** out) override {
        if (!out) return E_POINTER;
        *out = static_cast<OLECHAR*>(CoTaskMemAlloc(44 * sizeof(OLECHAR)));
        if (!*out) return E_OUTOFMEMORY;
        OLECHAR braced[39];
        StringFromGUID2(clsid, braced, 39);
        memcpy(*out, u"clsid:", 6 * 2);
        memcpy(*out + 6, braced + 1, 36 * 2);   // without the braces
        (*out)[42] = u':';
        (*out)[43] = 0;
        return S_OK;
    }
};

// Only s is folded, so prefix must be given in lower case. A name that is too short stops at its
// terminator, which matches no prefix character.
bool starts_case_blind(const OLECHAR* s, const char* prefix) {
    for (; *prefix; prefix++, s++) {
        OLECHAR c = *s >= u'A' && *s <= u'Z' ? OLECHAR(*s + 32) : *s;
        if (c != OLECHAR(*prefix)) return false;
    }
    return true;
}

}  // namespace

HRESULT CreateBindCtx(uint32_t, IBindCtx** out) {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) bind_context;
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT MkParseDisplayName(IBindCtx*, const OLECHAR* name, ULONG* eaten, IMoniker** out) {
    if (!name || !out) return E_INVALIDARG;
    *out = nullptr;
    if (eaten) *eaten = 0;
    // clsid:XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX, with an optional ':'
    if (!starts_case_blind(name, "clsid:")) return MK_E_SYNTAX;
    OLECHAR braced[39];
    braced[0] = u'{';
    for (int i = 0; i < 36; i++) {
        // Ends the copy at the terminator of a short name, before anything behind it is read;
        // digits and hyphens are left to IIDFromString.
        if (!name[6 + i]) return MK_E_SYNTAX;
        braced[1 + i] = name[6 + i];
    }
    braced[37] = u'}';
    braced[38] = 0;
    CLSID clsid;
    if (FAILED(IIDFromString(braced, &clsid))) return MK_E_SYNTAX;
    // The prefix and identifier take 6 + 36 = 42 characters, or 43 with the colon. Anything after
    // that fails the whole name, with eaten left at 0.
    ULONG used = 42;
    if (name[used] == u':') used++;
    if (name[used]) return MK_E_SYNTAX;
    *out = new (std::nothrow) class_moniker(clsid);
    if (!*out) return E_OUTOFMEMORY;
    if (eaten) *eaten = used;
    return S_OK;
}

HRESULT BindMoniker(IMoniker* moniker, uint32_t, const IID& iid, void** out) {
    if (!moniker || !out) return E_INVALIDARG;
    *out = nullptr;
    return moniker->BindToObject(nullptr, nullptr, iid, out);
}
