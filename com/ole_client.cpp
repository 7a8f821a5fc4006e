// OLEClient objects: binding a COM object (by moniker, running instance or
// class factory) when ⎕WC makes one, the record that keeps its interfaces,
// the properties the class keeps, and releasing it all when the object goes.
#include "ole_client.h"
#include "utf8form.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "../gui/gui_class_hooks.h"
#include "../gui/gui_model.h"
#include "../platform/com/typelib.h"
#include "com_registry.h"
#include "incoming_calls.h"
#include "ocx_site.h"
#include "ocx_hosting.h"
#include "session_services.h"
#include "ap.h"
#include "bc_member.h"
#include "config.h"
#include "error.h"
#include "event.h"
#include "client_events.h"
#include "fdispatch.h"
#include "ole_enum.h"
#include "root.h"
#include "tlib_release.h"
#include "tlib_unload.h"

namespace {

constexpr uint32_t TEXT_MAX = 256;   // ClassName, ClassID and Moniker texts, with the ending 0
constexpr int MSG_BAD_CLSID = 372, MSG_NO_CLSID = 373, MSG_NO_FACTORY = 374, MSG_NOT_RUNNING = 376,
              MSG_NO_DISPATCH = 377;

// Never destroyed: objects still bound when input simply ends stay reachable to
// the process's end.
std::vector<ole_client_record*>& records = *new std::vector<ole_client_record*>;

// What ⎕WC gave for the object being made, and what binding it gave.
struct staging {
    char16_t class_name[TEXT_MAX], class_id[TEXT_MAX], moniker[TEXT_MAX];
    ole_interface_set* bound;
    CLSID clsid;
    bool class_id_found;   // the ClassID was resolved from the ClassName
} staged;

void release_set(ole_interface_set* s) {
    if (!s) return;
    for (IUnknown*& p : s->slots)
        if (p) p->Release(), p = nullptr;
    free(s);
}

void text_of(word value, char16_t* out) {
    out[0] = 0;
    if (!gui_is_text(value)) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    if (pocket_element_count(as_pocket(value)) >= TEXT_MAX) signal_error(ERR_LIMIT, 0, 0, "ocxclass", __LINE__);
    char32_t t[TEXT_MAX];
    uint64_t n = gui_text(value, t, TEXT_MAX);
    uint64_t k = 0;
    for (uint64_t i = 0; i < n && k + 1 < TEXT_MAX; i++) {
        char32_t c = t[i];
        if (c >= 0x10000) {
            if (k + 2 >= TEXT_MAX) break;
            k += utf16_encode_char(c, out + k);
        } else {
            out[k++] = char16_t(c);
        }
    }
    out[k] = 0;
}

void stage(int id, word value) {
    if (id < 0) {
        ole_startup();
        // a new set of values: a binding left by a creation that failed later goes
        release_set(staged.bound);
        memset(&staged, 0, sizeof staged);
        return;
    }
    switch (id) {
        case PID_CLASSNAME: text_of(value, staged.class_name); break;
        case PID_CLASSID:
        case PID_CLASSID2: text_of(value, staged.class_id); break;
        case PID_MONIKER: text_of(value, staged.moniker); break;
        case PID_LASTERROR: {
            // a value that is no error value is refused before anything is stored
            pocket* checked = ole_error_from_value(value, nullptr);
            word w = as_word(checked);
            release_slot(&w);
            break;
        }
        default: break;
    }
}

// The class the texts name: 0, or the message number of the refusal.
int resolve_class(CLSID* out) {
    if (staged.class_id[0] && CLSIDFromString(staged.class_id, out) == S_OK) return 0;
    if (staged.class_name[0] && clsid_from_progid(staged.class_name, out) == S_OK) {
        staged.class_id_found = true;
        return 0;
    }
    return staged.class_id[0] ? MSG_BAD_CLSID : MSG_NO_CLSID;
}

// The object bound or created: its IUnknown (counted) and the factory it
// came from (counted, or null); 0 or a message number.
int bind_object(IUnknown** unknown, IClassFactory** made_by) {
    *unknown = nullptr;
    *made_by = nullptr;
    if (staged.moniker[0]) {
        // a moniker that does not bind ends it: the class is not tried
        IBindCtx* bind = nullptr;
        IMoniker* m = nullptr;
        ULONG eaten = 0;
        HRESULT h = CreateBindCtx(0, &bind);
        if (h == S_OK) h = MkParseDisplayName(bind, staged.moniker, &eaten, &m);
        if (h == S_OK) h = BindMoniker(m, 0, IID_IUnknown, reinterpret_cast<void**>(unknown));
        if (m) m->Release();
        if (bind) bind->Release();
        return h == S_OK && *unknown ? 0 : MSG_NOT_RUNNING;
    }
    int refused = resolve_class(&staged.clsid);
    if (refused) return refused;
    // a running instance is used when there is one
    if (GetActiveObject(staged.clsid, nullptr, unknown) == S_OK && *unknown) return 0;
    *unknown = nullptr;
    HRESULT h = CoGetClassObject(staged.clsid, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                 nullptr, IID_IClassFactory, reinterpret_cast<void**>(made_by));
    if (FAILED(h) || !*made_by) {
        *made_by = nullptr;
        ole_record_error(1, h, nullptr, true);
        return MSG_NO_FACTORY;
    }
    h = (*made_by)->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(unknown));
    if (FAILED(h) || !*unknown) {
        (*made_by)->Release();
        *made_by = nullptr;
        *unknown = nullptr;
        ole_record_error(1, h, nullptr, true);
        return MSG_NO_DISPATCH;
    }
    return 0;
}

// The interfaces of a bound object: its own IDispatch, or the wrapper that
// stands for one.
ole_interface_set* interface_set_of(IUnknown* unknown, IClassFactory* made_by) {
    auto* s = static_cast<ole_interface_set*>(calloc(1, sizeof(ole_interface_set)));
    if (!s) {
        unknown->Release();
        if (made_by) made_by->Release();
        signal_error(ERR_LIMIT, 378, 0, "ocxclass", __LINE__);
    }
    s->slots[IS_UNKNOWN] = unknown;
    s->slots[IS_FACTORY] = made_by;
    void* d = nullptr;
    if (unknown->QueryInterface(IID_IDispatch, &d) == S_OK && d) {
        s->slots[IS_DISPATCH] = static_cast<IUnknown*>(d);
        return s;
    }
    fdispatch_wrapper* w = fdispatch_create(0);
    if (!w) {
        release_set(s);
        signal_error(ERR_LIMIT, 378, 0, "ocxclass", __LINE__);
    }
    unknown->AddRef();
    w->wrapped = unknown;
    auto* wd = reinterpret_cast<IUnknown*>(w);
    wd->AddRef();
    s->slots[IS_DISPATCH] = wd;
    return s;
}

void commit(int n) {
    // values set on an object that is bound already change nothing bound
    if (n) return;
    IUnknown* unknown;
    IClassFactory* made_by;
    int refused = bind_object(&unknown, &made_by);
    if (refused) signal_error(refused >= MSG_NO_DISPATCH ? ERR_LIMIT : ERR_DOMAIN, refused, 0, "ocxclass", __LINE__);
    staged.bound = interface_set_of(unknown, made_by);
}

ole_client_record* new_record(int n) {
    if (records.size() <= size_t(n)) records.resize(size_t(n) + 1, nullptr);
    auto* r = static_cast<ole_client_record*>(calloc(1, sizeof(ole_client_record)));
    if (!r) signal_error(ERR_LIMIT, 378, 0, "ocxclass", __LINE__);
    r->use_count = 1;
    records[size_t(n)] = r;
    return r;
}

// The container's side: the site interfaces offered to the object and the
// table of its own interfaces, filled from its IUnknown.
void attach_site(int n, ole_client_record* r) {
    r->site = site_interface_set_new(n);
    IUnknown* u = r->interfaces->slots[IS_UNKNOWN];
    void* asked = nullptr;
    if (!u && r->interfaces->slots[IS_DISPATCH] &&
        r->interfaces->slots[IS_DISPATCH]->QueryInterface(IID_IUnknown, &asked) == S_OK)
        u = static_cast<IUnknown*>(asked);
    r->control = control_interface_table_new(u);
    if (asked) static_cast<IUnknown*>(asked)->Release();
}

void created(int n) {
    ole_client_record* r = new_record(n);
    r->interfaces = staged.bound;
    r->clsid = staged.clsid;
    staged.bound = nullptr;
    attach_site(n, r);
    ole_type_info_attach(n);
    ocx_connect_events(n);
    if (staged.class_id_found) {
        // the class the name resolved to is the object's ClassID
        OLECHAR text[40];
        StringFromGUID2(r->clsid, text, 40);
        gui_other_store(n, PID_CLASSID, wide_string_array(text));
    }
}

void destroyed(int n) {
    if (size_t(n) >= records.size() || !records[size_t(n)]) return;
    ole_member_forget();
    ole_client_record* r = records[size_t(n)];
    records[size_t(n)] = nullptr;
    control_interface_table_release(static_cast<control_interface_table*>(r->control));
    // which sinks are the client's own is asked while the site's objects stand
    for (auto* e = static_cast<event_connection*>(r->events); e; e = e->next)
        if (!is_client_event_sink(e->sink)) e->sink = nullptr;
    site_interface_set_free(static_cast<site_interface_set*>(r->site));
    for (auto* e = static_cast<event_connection*>(r->events); e;) {
        event_connection* next = e->next;
        // unadvised with the site above: nothing calls the sink any more
        if (e->sink) client_event_sink_free(e->sink);
        free(e);
        e = next;
    }
    release_set(r->interfaces);
    free(r->freed_with_record);
    free(r);
}

// The help file its class's type information names; empty when none.
pocket* class_help_file(int n) {
    IDispatch* d = ole_dispatch_of_object(n);
    ITypeInfo* info = nullptr;
    BSTR file = nullptr;
    if (d && d->GetTypeInfo(0, LOCALE_SYSTEM_DEFAULT, &info) == S_OK && info) {
        if (info->GetDocumentation(0, nullptr, nullptr, nullptr, &file) != S_OK) file = nullptr;
        info->Release();
    }
    pocket* p = bstr_to_array(file);
    SysFreeString(file);
    return p;
}

pocket* get(int n, int id) {
    constexpr int PID_HELPFILE = 326, PID_TOOLBOX_BITMAP = 327;
    if (id == PID_LASTERROR) return ole_last_error(n);
    if (id == PID_HELPFILE) return class_help_file(n);
    if (id == PID_TOOLBOX_BITMAP) return ocx_tool_bitmap(n);
    if (id == 324) return ocx_verb_list(n);   // VerbList: the class's registered verbs
    // the lists and names the object's type information answers
    if (pocket* own = ole_type_info_list(n, id)) return own;
    return nullptr;
}

void module_hook(uint32_t code) {
    if (code == EVENT_NEW_WORKSPACE) type_libraries_release();
    tlib_workspace_event(code);
    if (code == EVENT_DISCARD_WORKSPACE || code == EVENT_ENDING) {
        if (ole_hosting_workspace_hook) ole_hosting_workspace_hook(code);
        for (size_t n = 0; n < records.size(); n++)
            if (records[n]) destroyed(int(n));
        release_set(staged.bound);
        staged.bound = nullptr;
    }
}

}  // namespace

pocket* ole_member_value(pocket* ns, int n, pocket* node);
bool ole_member_assign(pocket* ns, int n, pocket* node);
bool ole_member_known(pocket* ns, int n, pocket* node);
pocket* ole_member_index(pocket* ns, int n, pocket* node, word items);
bool ole_member_index_set(pocket* ns, int n, pocket* node, word items);
void ole_method_call();
int ole_site_call(pocket* ns, pocket* member, bool first);
bool ole_site(pocket* ns);
uint64_t ole_site_token(pocket* ns, pocket* member);
pocket* ole_site_function(pocket* ns, pocket* member, uint64_t token);
int ole_site_call_token(pocket* ns, uint64_t token, bool first);
int ole_site_quick_call(pocket* ns, uint64_t token, const member_number* arg, member_number* out);

namespace {
constexpr int PID_OLECONTROLS = 322, PID_OLESERVERS = 323;

// The Root's lists of the servers and controls the registry holds.
pocket* root_get(int, int id) {
    if (id == PID_OLESERVERS) return ole_servers_list();
    if (id == PID_OLECONTROLS) return ole_controls_list();
    return nullptr;
}
const gui_class_hook root_row = {nullptr, nullptr, nullptr, root_get, tlib_root_method, nullptr,
                                 nullptr, nullptr, nullptr, nullptr,  nullptr, nullptr};

const gui_class_hook row = {stage,          commit,           created,         get,
                            ole_object_method, destroyed,     ole_clients_listen, ole_member_value,
                            ole_member_assign, ole_member_index, ole_member_index_set, ole_call_by_name,
                            ole_member_known};
}

// Hosted controls keep a record of the same shape, so that member calls,
// type information and events find their dispatch.
void ole_client_put(int n, ole_client_record* r) {
    if (n <= 0) return;
    if (records.size() <= size_t(n)) records.resize(size_t(n) + 1, nullptr);
    records[size_t(n)] = r;
}

ole_client_record* ole_client_take(int n) {
    ole_client_record* r = ole_client_of(n);
    if (r) records[size_t(n)] = nullptr;
    return r;
}

void (*ole_hosting_workspace_hook)(uint32_t code) = nullptr;

ole_client_record* ole_client_of(int n) {
    return n > 0 && size_t(n) < records.size() ? records[size_t(n)] : nullptr;
}

IDispatch* ole_dispatch_of_object(int n) {
    ole_client_record* r = ole_client_of(n);
    return r && r->interfaces ? reinterpret_cast<IDispatch*>(r->interfaces->slots[IS_DISPATCH]) : nullptr;
}

// A child object's record, made around a dispatch (its reference moves in).
void ole_client_adopt(int n, IDispatch* d) {
    ole_client_record* r = new_record(n);
    auto* s = static_cast<ole_interface_set*>(calloc(1, sizeof(ole_interface_set)));
    if (!s) {
        d->Release();
        signal_error(ERR_LIMIT, 378, 0, "ocxclass", __LINE__);
    }
    s->slots[IS_DISPATCH] = d;
    r->interfaces = s;
    attach_site(n, r);
    ole_type_info_attach(n);
}

// At the first OLEClient: reading the setting at start-up would open the
// settings store before the session has chosen its file.
int ole_startup() {
    static bool done = false;
    if (done) return 1;
    done = true;
    const char16_t* v = config_value(u"NOOLEINITIALIZE");
    if (v && *v) {
        long k = 0;
        for (; *v >= u'0' && *v <= u'9'; v++) k = k * 10 + (*v - u'0');
        if (!*v && k) return 1;
    }
    OleInitialize(nullptr);
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, 1, 3, nullptr, 0, nullptr);
    message_filter_register();
    return 1;
}

void ole_install() {
    gui_class_hook_set(GC_OLECLIENT, &row);
    gui_class_hook_set(GC_ROOT, &root_row);
    // OLE objects end with the GUI: the application hook's position is theirs
    event_hook_table[EH_APPLICATION] = module_hook;
    com_member_call_hook = ole_method_call;
    bc_member_table = {ole_site,           ole_site_call,  ole_site_token, ole_site_function, ole_site_call_token,
                       ole_site_quick_call, ole_quick_keep, ole_quick_drop};
    ole_enum_install();
    client_events_install();
    ocx_hosting_install();
    com_session_services_install();
}
