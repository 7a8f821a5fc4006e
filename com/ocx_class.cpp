// OCXClass objects: the class of a registered control resolved from ClassID
// or ClassName, its class factory and type library kept in a class record
// that the controls made from it share, and the ⎕WC row that lets a control
// be created by naming the class object.
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../gui/gui_class_hooks.h"
#include "../gui/gui_defer.h"
#include "../gui/gui_model.h"
#include "../gui/image_arrays.h"
#include "bound.h"
#include "startup.h"
#include "../platform/com/typelib.h"
#include "com_registry.h"
#include "error.h"
#include "ocx_hosting.h"
#include "ocx_site.h"
#include "tlib_read.h"
#include "tlib_records.h"
#include "tlib_unload.h"

namespace {

constexpr const char* SRC = "ocxclass";
constexpr uint32_t TEXT_MAX = 256;   // ClassName and ClassID texts with the ending 0
constexpr int PID_TYPE_INFO = 0x7A01, PID_HELPFILE = 326, PID_TOOLBOX_BITMAP = 327, PID_VERBLIST = 324;

// The class records by object number (the records themselves are counted).
std::vector<ole_client_record*>& classes = *new std::vector<ole_client_record*>;

// What ⎕WC gave and what its check resolved, for the object being made.
struct staging {
    char16_t class_name[TEXT_MAX], class_id[TEXT_MAX];
    CLSID clsid;
    IClassFactory* factory;
    bool from_name;
} staged;

void text_of(word value, char16_t* out) {
    out[0] = 0;
    if (!gui_is_text(value)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (pocket_element_count(as_pocket(value)) >= TEXT_MAX) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    char32_t t[TEXT_MAX];
    uint64_t n = gui_text(value, t, TEXT_MAX);
    uint64_t k = 0;
    for (uint64_t i = 0; i < n && k + 1 < TEXT_MAX; i++) out[k++] = t[i] > 0xFFFF ? u'?' : char16_t(t[i]);
    out[k] = 0;
}

// 0, or the message of the refusal.
int resolve(const char16_t* class_id, const char16_t* class_name, CLSID* out, bool* from_name) {
    *from_name = false;
    int remembered = OCX_MSG_NO_CLSID;
    if (class_id[0]) {
        if (CLSIDFromString(class_id, out) == S_OK) return 0;
        remembered = OCX_MSG_BAD_CLSID;
    }
    if (class_name[0] && clsid_from_progid(class_name, out) == S_OK) {
        *from_name = true;
        return 0;
    }
    return remembered;
}

void stage(int id, word value) {
    if (id < 0) {
        ole_startup();
        if (staged.factory) staged.factory->Release();
        memset(&staged, 0, sizeof staged);
        return;
    }
    if (id == PID_CLASSNAME) text_of(value, staged.class_name);
    else if (id == PID_CLASSID || id == PID_CLASSID2) text_of(value, staged.class_id);
    else if (id == PID_LASTERROR) ole_last_error_check(value);
}

// The class and its factory are had before the object exists, so that a
// class that cannot be had leaves no object.
void commit(int n) {
    if (n) return;
    int refused = resolve(staged.class_id, staged.class_name, &staged.clsid, &staged.from_name);
    if (refused) signal_error(ERR_DOMAIN, refused, 0, SRC, __LINE__);
    void* f = nullptr;
    HRESULT h = CoGetClassObject(staged.clsid, CLSCTX_SERVER, nullptr, IID_IClassFactory, &f);
    if (FAILED(h) || !f) {
        ole_record_error(1, h, nullptr, true);
        signal_error(ERR_DOMAIN, OCX_MSG_NO_FACTORY, 0, SRC, __LINE__);
    }
    staged.factory = static_cast<IClassFactory*>(f);
}

void keep_record(int32_t n, ole_client_record* r) {
    if (classes.size() <= size_t(n)) classes.resize(size_t(n) + 1, nullptr);
    classes[size_t(n)] = r;
}

// The default interface of the class's coclass in its library.
bool default_interface(ITypeLib* tl, const CLSID& clsid, GUID* out) {
    ITypeInfo* co = nullptr;
    if (FAILED(tl->GetTypeInfoOfGuid(clsid, &co)) || !co) return false;
    bool found = false;
    HREFTYPE ref;
    ITypeInfo* t = nullptr;
    TYPEATTR* a = nullptr;
    if (SUCCEEDED(co->GetRefTypeOfImplType(0, &ref)) && SUCCEEDED(co->GetRefTypeInfo(ref, &t)) && t &&
        SUCCEEDED(t->GetTypeAttr(&a)) && a) {
        *out = a->guid;
        found = true;
        t->ReleaseTypeAttr(a);
    }
    if (t) t->Release();
    co->Release();
    return found;
}

// The registered library of the class, read and kept with the object; a
// class without one is made all the same.
void attach_type_library(int32_t n, const CLSID& clsid) {
    char16_t library[128];
    int major = 0, minor = 0;
    GUID libid;
    if (!typelib_of_class(clsid, library, &major, &minor) || CLSIDFromString(library, &libid) != S_OK) return;
    ITypeLib* tl = nullptr;
    if (FAILED(LoadRegTypeLib(libid, uint16_t(major), uint16_t(minor), LOCALE_SYSTEM_DEFAULT, &tl)) || !tl) return;
    tlib_load_stdole();
    pocket* lib = tlib_load(nullptr, tl, 0);
    GUID iface_id;
    bool has_iface = lib && default_interface(tl, clsid, &iface_id);
    tl->Release();
    if (!lib) return;
    temps_node hl;
    temps_push(&hl, add_ref(lib));
    pocket* iface = has_iface ? tlib_find_interface(as_pocket(hl.pocket), iface_id, true, 0) : nullptr;
    ole_type_info_keep(n, as_pocket(hl.pocket), iface);
    temps_pop(&hl);
    release_slot(&hl.pocket);
}

void created(int n) {
    ole_client_record* r = static_cast<ole_client_record*>(calloc(1, sizeof(ole_client_record)));
    auto* set = static_cast<ole_interface_set*>(calloc(1, sizeof(ole_interface_set)));
    if (!r || !set) {
        free(r);
        free(set);
        if (staged.factory) staged.factory->Release(), staged.factory = nullptr;
        return;
    }
    r->use_count = 1;
    r->clsid = staged.clsid;
    r->interfaces = set;
    set->slots[IS_FACTORY] = staged.factory;   // its count moves in
    staged.factory = nullptr;
    keep_record(n, r);
    OLECHAR text[40];
    StringFromGUID2(r->clsid, text, 40);
    // the class the name resolved to is the object's ClassID
    if (staged.from_name || !staged.class_id[0]) gui_other_store(n, PID_CLASSID, wide_string_array(text));
    attach_type_library(n, r->clsid);
    gui_row_assign(n);
}

void destroyed(int n) {
    gui_rows_forget(n);
    ocx_class_release(n);
}

pocket* get(int n, int id) {
    switch (id) {
        case PID_VERBLIST: return ocx_verb_list(n);
        case PID_LASTERROR: return ole_last_error(n);
        case PID_HELPFILE: {
            ole_client_record* r = ocx_class_record(n);
            const auto* t = static_cast<const char16_t*>(r ? r->freed_with_record : nullptr);
            return t ? wide_string_array(t) : add_ref(shared_empty_char());
        }
        case PID_TOOLBOX_BITMAP: return ocx_tool_bitmap(n);
        // the member lists from the type information; ClassName stays as given
        case 442: case 444: case 445: return ole_type_info_list(n, id);
        default: return nullptr;
    }
}

const gui_class_hook row = {stage, commit, created, get, ole_object_method, destroyed, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

int ocx_resolve_clsid(int32_t n, CLSID* out) {
    char16_t id[TEXT_MAX] = {0}, name[TEXT_MAX] = {0};
    if (word v = gui_other_value(n, PID_CLASSID); v && gui_is_text(v)) text_of(v, id);
    if (word v = gui_other_value(n, PID_CLASSNAME); v && gui_is_text(v)) text_of(v, name);
    bool from_name;
    int refused = resolve(id, name, out, &from_name);
    if (!refused && from_name) {
        OLECHAR text[40];
        StringFromGUID2(*out, text, 40);
        gui_other_store(n, PID_CLASSID, wide_string_array(text));
    }
    return refused;
}

CLSID* ocx_class_id_of_object(int32_t n, CLSID* out) {
    word v = gui_other_value(n, PID_CLASSID);
    if (!v || !gui_is_text(v) || !pocket_element_count(as_pocket(v))) return nullptr;
    char16_t id[TEXT_MAX];
    text_of(v, id);
    return CLSIDFromString(id, out) == S_OK ? out : nullptr;
}

int ocx_class_create(int32_t n, ole_client_record** out) {
    auto* r = static_cast<ole_client_record*>(calloc(1, sizeof(ole_client_record)));
    *out = r;
    if (!r) return OCX_MSG_NO_FACTORY;
    r->use_count = 1;
    if (int refused = ocx_resolve_clsid(n, &r->clsid)) return refused;
    void* f = nullptr;
    HRESULT h = CoGetClassObject(r->clsid, CLSCTX_SERVER, nullptr, IID_IClassFactory, &f);
    if (FAILED(h) || !f) {
        ole_record_error(1, h, nullptr, true);
        return OCX_MSG_NO_FACTORY;
    }
    r->interfaces = static_cast<ole_interface_set*>(calloc(1, sizeof(ole_interface_set)));
    if (!r->interfaces) {
        static_cast<IUnknown*>(f)->Release();
        return OCX_MSG_NO_FACTORY;
    }
    r->interfaces->slots[IS_FACTORY] = static_cast<IUnknown*>(f);
    keep_record(n, r);
    attach_type_library(n, r->clsid);
    return 0;
}

void ocx_class_record_release(ole_client_record* r) {
    if (!r || --r->use_count > 0) return;
    for (auto* e = static_cast<event_connection*>(r->events); e;) {
        auto* next = e->next;
        free(e);
        e = next;
    }
    if (r->interfaces) {
        for (IUnknown*& p : r->interfaces->slots)
            if (p) p->Release(), p = nullptr;
        free(r->interfaces);
    }
    free(r->freed_with_record);
    free(r);
}

ole_client_record* ocx_class_record(int32_t n) {
    return n > 0 && size_t(n) < classes.size() ? classes[size_t(n)] : nullptr;
}

namespace {

// The class whose registration names the bitmap: an OCXClass's own, an
// OCXControl's class's, an OLEClient's.
bool tool_class_of(int32_t n, CLSID* out) {
    ole_client_record* r = nullptr;
    int cls = gui_class_of(n);
    if (cls == GC_OCXCLASS_CODE) r = ocx_class_record(n);
    else if (cls == GC_OCXCONTROL_CODE) r = ocx_control_class_record(n);
    else if (cls == GC_OLECLIENT) r = ole_client_of(n);
    if (!r) return false;
    *out = r->clsid;
    return true;
}

// The packed picture numbered index in the payload of the module at path
// (a bound library keeps its toolbox bitmaps so), in memory from malloc.
uint8_t* module_bitmap(const char16_t* path, int index, size_t* length) {
    char file[4 * TEXT_MAX + 8];
    if (utf16_to_utf8_lossless(path, file, sizeof file) < 0) return nullptr;
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    bound_item_place place{};
    uint8_t* bytes = nullptr;
    if (index >= 0 && fstat(fd, &st) == 0 && bound_item_find(fd, uint64_t(st.st_size), uint32_t(index), &place) &&
        place.length > 0 && place.length < (uint64_t(1) << 31)) {
        bytes = static_cast<uint8_t*>(malloc(place.length));
        if (bytes && pread(fd, bytes, place.length, off_t(place.offset)) != ssize_t(place.length)) {
            free(bytes);
            bytes = nullptr;
        }
        *length = place.length;
    }
    close(fd);
    return bytes;
}

// Into nodes on the temporaries stack, where the compactor finds them.
struct picture_arrays {
    const uint8_t* dib;
    size_t length;
    temps_node *bits, *cmap;
};

// Bits (or CBits for a picture deeper than 8 bits) and CMap.
void arrays_of(void* context) {
    auto* a = static_cast<picture_arrays*>(context);
    pocket* bits = image_bits_of_dib(a->dib, a->length);
    if (!bits) bits = image_cbits_of_dib(a->dib, a->length);
    a->bits->pocket = as_word(bits);
    a->cmap->pocket = as_word(image_cmap_of_dib(a->dib, a->length));
}

pocket* empty_matrix(uint64_t columns) {
    pocket* m = pocket_alloc(ET_INT32, 2, 0);
    pocket_shape(m)[0] = 0;
    pocket_shape(m)[1] = columns;
    return m;
}

}  // namespace

pocket* ocx_tool_bitmap(int32_t n) {
    temps_node hb, hm;
    temps_push(&hb, nullptr);
    temps_push(&hm, nullptr);
    CLSID c;
    char16_t path[TEXT_MAX];
    int index = 0;
    size_t length = 0;
    uint8_t* dib = tool_class_of(n, &c) && toolbox_bitmap_index(c, path, &index) ? module_bitmap(path, index, &length)
                                                                               : nullptr;
    if (dib) {
        // the picture is read under a trap: the bytes are freed whatever happens
        picture_arrays a{dib, length, &hb, &hm};
        uint32_t error = 0;
        bool ok = gui_protected_call(arrays_of, &a, &error);
        free(dib);
        if (!ok) {
            temps_pop(&hm);
            temps_pop(&hb);
            release_slot(&hm.pocket);
            release_slot(&hb.pocket);
            signal_error(error ? error : ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
        }
    }
    // without an entry, module or bitmap: the empty picture
    if (!hb.pocket) hb.pocket = as_word(empty_matrix(0));
    if (!hm.pocket) hm.pocket = as_word(empty_matrix(3));
    pocket* v = pocket_alloc(ET_NESTED, 1, 2);
    temps_pop(&hm);
    temps_pop(&hb);
    gui_items(as_word(v))[0] = hb.pocket;
    gui_items(as_word(v))[1] = hm.pocket;
    return v;
}

// Controls hold their own references: only the class object's goes here.
void ocx_class_release(int32_t n) {
    ole_client_record* r = ocx_class_record(n);
    if (!r) return;
    classes[size_t(n)] = nullptr;
    ocx_class_record_release(r);
}

void ocx_class_install() { gui_class_hook_set(GC_OCXCLASS_CODE, &row); }

// After a workspace goes its objects' numbers mean nothing.
void ocx_classes_forget() {
    for (ole_client_record*& r : classes)
        if (r) ocx_class_record_release(r), r = nullptr;
}
