// OLEServer objects made by ⎕WC: identifiers kept as registry-form texts,
// RunMode, export lists, the native part behind each object, its methods.
#include "ole_server.h"
#include "export_class_types.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "../gui/gui_class_hooks.h"
#include "../gui/gui_model.h"
#include "com_registry.h"
#include "ole_client.h"
#include "error.h"
#include "event.h"
#include "root.h"
#include "server_registration.h"
#include "tlib_export.h"
#include "startup.h"

// Keeps a native record beside each OLEServer or ActiveXControl object that is asked for, found by
// object number and checked by serial. native_of makes it on first use from values the workspace
// kept; ole_server_setup then adds the COM identity, whose GUIDs are stored back as texts so that
// a loaded workspace finds them again. Property changes go through stage, which only checks and
// notes them, and then commit; a new object goes through created. Discarding or replacing the
// workspace drops the records, not the texts.
void (*ole_server_release_hook)(int n, server_part* part) = nullptr;
// Runs at the end of ole_server_setup, with identity and run mode in place. The release hook above
// runs in drop while the part is still whole.
void (*ole_server_setup_hook)(int n, server_part* part) = nullptr;

namespace {

// Private ids of the values kept with the object beside its properties.
constexpr int ID_DISPATCH_IID = 0x7A21, ID_LIBID = 0x7A22, ID_EVENT_IID = 0x7A23, ID_EXPORTS = 0x7A24;
constexpr uint32_t NAME_MAX_EXPORTED = 128;
constexpr int MSG_BAD_CLSID = 372;

// Allocated with calloc, so a new record starts with no server object, no lists and lists_read
// false.
struct native {
    // The object's H_SERIAL when the record was made; a difference means the number now belongs to
    // another object.
    int32_t serial;
    server_part part;
    export_member_list* lists[3];
    bool lists_read;
};

// Never destroyed: a part may be asked for while the process ends.
std::vector<native*>& natives = *new std::vector<native*>;

// Used both ways: texts given are matched against the names without regard to case, and get
// answers with the spelling here.
const struct {
    const char* name;
    int32_t code;
} run_modes[] = {{"SingleUse", RUN_SINGLE_USE},
                 {"MultiUse", RUN_MULTI_USE},
                 {"MultiUseSeparate", RUN_MULTI_USE_SEPARATE},
                 {"RunningObject", RUN_RUNNING_OBJECT}};

// What ⎕WC or ⎕WS gave, staged for the commit.
struct staging {
    int32_t run_mode;    // -1 when not given
    bool class_id;       // a ClassID given, in clsid
    // Meaningful only while class_id is set.
    CLSID clsid;
} staged;

void free_server_object(server_object* so) {
    if (!so) return;
    for (void* p = so->pending_list; p;) {
        // A node begins with the pointer to the next one, which has to be read before the node is
        // freed.
        void* next = *static_cast<void**>(p);
        free(p);
        p = next;
    }
    free(so);
}

void drop(int n) {
    native* r = natives[size_t(n)];
    // The slot is emptied before the hook runs, so that a lookup from the hook cannot reach the
    // record about to be freed. The caller makes sure there is a record.
    natives[size_t(n)] = nullptr;
    if (ole_server_release_hook) ole_server_release_hook(n, &r->part);
    free_server_object(r->part.server);
    comexport_lists_free(r->lists);
    free(r);
}

// ServerVersion: major, then minor.
void version_of(word v, server_part* part) {
    // A missing, text or nested value leaves the version as it was.
    if (!v || !is_pocket_word(v) || gui_is_text(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY) return;
    uint64_t k = gui_count(v);
    if (k >= 1) part->version_major = int32_t(gui_num_at(v, 0));
    // A single number resets the minor version: 2 5 gives 2.5, and 3 after it gives 3.0, not 3.5.
    part->version_minor = k > 1 ? int32_t(gui_num_at(v, 1)) : 0;
}

// The way to a record for the rest of the code: null for an object of another class, otherwise the
// record, made or replaced as needed. It can signal when memory runs out.
native* native_of(int n) {
    int32_t* h = gui_head(n);
    if (!h || (h[H_CLASS] != GC_OLESERVER && h[H_CLASS] != GC_ACTIVEXCONTROL)) return nullptr;
    if (natives.size() <= size_t(n)) natives.resize(size_t(n) + 1, nullptr);
    native* r = natives[size_t(n)];
    if (r && r->serial != h[H_SERIAL]) {
        // another object took the number
        drop(n);
        r = nullptr;
    }
    if (!r) {
        r = static_cast<native*>(calloc(1, sizeof(native)));
        if (!r) signal_error(ERR_LIMIT, 0, 0, "oleserver", __LINE__);
        r->serial = h[H_SERIAL];
        natives[size_t(n)] = r;
        // what the workspace kept of the object
        word m = gui_other_value(n, PID_RUNMODE);
        r->part.run_mode = m ? ole_run_mode_from_value(m) : RUN_SINGLE_USE;
        // A kept text that names no mode yields -1, which falls back to SingleUse like a missing
        // one.
        if (r->part.run_mode < 0) r->part.run_mode = RUN_SINGLE_USE;
        version_of(gui_other_value(n, PID_SERVERVERSION), &r->part);
    }
    if (!r->lists_read) {
        // Set before the restore, so that a call back into native_of meanwhile would not begin a
        // second one.
        r->lists_read = true;
        if (word saved = gui_other_value(n, ID_EXPORTS)) comexport_lists_restore(saved, r->lists);
    }
    return r;
}

uint32_t text16(word v, char16_t* out, uint32_t room) {
    out[0] = 0;
    if (!v || !gui_is_text(v)) return 0;
    char32_t t[256];
    uint64_t n = gui_text(v, t, 255);
    uint32_t k = 0;
    // One unit for each character: those above U+FFFF become a question mark, not a surrogate
    // pair. With room 4 at most three units are copied and the 0 follows.
    for (uint64_t i = 0; i < n && k + 1 < room; i++) out[k++] = t[i] < 0x10000 ? char16_t(t[i]) : u'?';
    out[k] = 0;
    return k;
}

bool guid_of_value(word v, GUID* out) {
    char16_t t[256];
    return text16(v, t, 256) && CLSIDFromString(t, out) == S_OK;
}

void store_guid(int n, int id, const GUID& g) {
    // 32 hex digits, 4 hyphens, 2 braces and the terminator.
    char16_t t[39];
    guid_text(g, t);
    gui_other_store(n, id, wide_string_array(t));
}

// The slot's identifier, made and kept when the slot has none.
void guid_of_slot(int n, int id, GUID* out) {
    if (guid_of_value(gui_other_value(n, id), out)) return;
    UuidCreate(out);
    store_guid(n, id, *out);
}

void make_guids(int n, server_object* so) {
    // The class identifier is the kept one if it parses, else the one registered under the class
    // name, else a new one. Whichever is found the second or third way is stored, so the next
    // setup takes the first.
    if (!guid_of_value(gui_other_value(n, PID_SERVER_CLASSID), &so->clsid)) {
        char16_t name[NAME_MAX_EXPORTED + 1];
        ole_server_class_name(n, name, NAME_MAX_EXPORTED + 1);
        if (!name[0] || clsid_from_progid(name, &so->clsid) != S_OK) UuidCreate(&so->clsid);
        store_guid(n, PID_SERVER_CLASSID, so->clsid);
    }
    guid_of_slot(n, ID_DISPATCH_IID, &so->dispatch_iid);
    guid_of_slot(n, ID_EVENT_IID, &so->event_iid);
    if (!guid_of_value(gui_other_value(n, ID_LIBID), &so->libid)) {
        // The library identifier comes from the workspace, so objects without one of their own
        // share it, while the two interface identifiers above are made per object.
        so->libid = workspace_type_library_guid();
        store_guid(n, ID_LIBID, so->libid);
    }
}

// Names listed for ExportedFns, ExportedVars or ExportedEvents: 0 or the error.
int export_list_check(int id, word v) {
    if (!is_pocket_word(v)) return ERR_DOMAIN;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        if (pocket_rank(p) > 1) return ERR_RANK;
        // An empty nested list passes: there is no item to refuse.
        for (uint64_t i = 0; i < pocket_element_count(p); i++) {
            word item = gui_items(v)[i];
            if (!is_pocket_word(item) || !gui_is_text(item)) return ERR_DOMAIN;
            if (pocket_rank(as_pocket(item)) > 1) return ERR_RANK;
        }
        return 0;
    }
    // A bare text is refused even when it is one name; names have to come as items of a nested
    // list. Events take no number either, so what follows concerns functions and variables.
    if (gui_is_text(v) || id == PID_EXPORTEDEVENTS) return ERR_DOMAIN;
    if (gui_count(v) != 1) return ERR_LENGTH;
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    return ok && (x == 0 || x == 1) ? 0 : int(ERR_DOMAIN);
}

int kind_of_property(int id) {
    // Any other id counts as events, so callers pass only the three list properties.
    return id == PID_EXPORTEDFNS ? EXPORT_FUNCTIONS : id == PID_EXPORTEDVARS ? EXPORT_VARIABLES : EXPORT_EVENTS;
}

void stage(int id, word value) {
    // A negative id clears what an earlier change staged; without it, commit could apply an old
    // RunMode or ClassID to this object.
    if (id < 0) {
        staged.run_mode = -1;
        staged.class_id = false;
        return;
    }
    switch (id) {
        case PID_RUNMODE:
            staged.run_mode = ole_run_mode_from_value(value);
            if (staged.run_mode < 0) signal_error(ERR_DOMAIN, 0, 0, "oleserver", __LINE__);
            break;
        case PID_SERVER_CLASSID: {
            if (!guid_of_value(value, &staged.clsid)) signal_error(ERR_DOMAIN, MSG_BAD_CLSID, 0, "oleserver", __LINE__);
            staged.class_id = true;
            break;
        }
        case PID_TYPELIBID: case PID_TYPELIBFILE:
            // made by the workspace, never given
            signal_error(ERR_DOMAIN, 0, 0, "oleserver", __LINE__);
        case PID_EXPORTEDFNS: case PID_EXPORTEDVARS: case PID_EXPORTEDEVENTS:
            // Only checked here. commit fetches the lists itself from the pending values.
            if (int e = export_list_check(id, value)) signal_error(uint32_t(e), 0, 0, "oleserver", __LINE__);
            break;
        case PID_HELPFILE:
            // the library's help file name: one line of text
            if (!gui_is_text(value)) signal_error(ERR_DOMAIN, 0, 0, "oleserver", __LINE__);
            if (pocket_rank(as_pocket(value)) > 1) signal_error(ERR_RANK, 0, 0, "oleserver", __LINE__);
            // a path the type library's writer can hold
            if (pocket_element_count(as_pocket(value)) > HELP_FILE_MAX) signal_error(ERR_LIMIT, 0, 0, "oleserver", __LINE__);
            break;
        case PID_LASTERROR: {
            // a value that is no error value is refused before anything is stored
            word checked = as_word(ole_error_from_value(value, nullptr));
            release_slot(&checked);
            break;
        }
        default: break;
    }
}

void commit(int n) {
    // a new object takes its values when it is made
    if (!n) return;
    // Nothing was written to the record during staging, so a value refused there has left the
    // object's native part unchanged.
    native* r = native_of(n);
    if (!r) return;
    if (staged.run_mode >= 0) r->part.run_mode = staged.run_mode;
    version_of(gui_class_pending_other(PID_SERVERVERSION), &r->part);
    // the identity follows a ClassID given later
    if (staged.class_id && r->part.server) r->part.server->clsid = staged.clsid;
    // read again for each: keeping a list moves the heap
    for (int id : {PID_EXPORTEDFNS, PID_EXPORTEDVARS, PID_EXPORTEDEVENTS})
        if (word v = gui_class_pending_other(id)) comexport_set_list(n, kind_of_property(id), v);
}

void created(int n) {
    // Making the record already reads the kept RunMode and ServerVersion, so just the lists are
    // left to take over.
    native* r = native_of(n);
    if (!r) return;
    for (int id : {PID_EXPORTEDFNS, PID_EXPORTEDVARS, PID_EXPORTEDEVENTS})
        if (word v = gui_other_value(n, id)) comexport_set_list(n, kind_of_property(id), v);
    // Last, so that the setup hook finds the export lists filled.
    ole_server_setup(n);
}

pocket* get(int n, int id) {
    native* r = native_of(n);
    if (!r) return nullptr;
    switch (id) {
        case PID_RUNMODE: {
            for (const auto& m : run_modes)
                if (m.code == r->part.run_mode) {
                    // Room for the longest name, MultiUseSeparate, 16 letters and the 0.
                    char16_t t[20];
                    int k = 0;
                    for (const char* c = m.name; *c; c++) t[k++] = char16_t(*c);
                    t[k] = 0;
                    return wide_string_array(t);
                }
            return nullptr;
        }
        case PID_TYPELIBID: {
            // Reading this property can create the identity, as ole_server_object sets it up on
            // demand. The empty text is the answer when setup refuses.
            server_object* so = ole_server_object(n);
            if (!so) return add_ref(shared_empty_char());
            char16_t t[39];
            guid_text(so->libid, t);
            return wide_string_array(t);
        }
        case PID_SERVER_CLASSID: {
            // Read from the kept text without setting anything up; the extra reference is the
            // caller's.
            if (word v = gui_other_value(n, PID_SERVER_CLASSID)) return add_ref(as_pocket(v));
            return nullptr;
        }
        case PID_TYPELIBFILE: {
            char16_t t[256];
            type_library_file_name(t, 256);
            return wide_string_array(t);
        }
        case PID_EXPORTEDFNS: case PID_EXPORTEDVARS: case PID_EXPORTEDEVENTS:
            return comexport_list_names(n, kind_of_property(id));
        case PID_LASTERROR: return ole_last_error(n);
        default: return nullptr;
    }
}

// Item k of the message as a text (0-ended, room units); false when absent.
bool message_text(word message, uint64_t k, char16_t* out, uint32_t room) {
    out[0] = 0;
    // Item k exists only when the count is above k; a text longer than room is cut, not refused.
    if (gui_count(message) <= k) return false;
    word v = gui_items(message)[k];
    if (!gui_is_text(v)) return false;
    text16(v, out, room);
    return true;
}

// An absent item and one that is no integer both give the default.
int64_t message_number(word message, uint64_t k, int64_t otherwise) {
    if (gui_count(message) <= k) return otherwise;
    bool ok;
    int64_t x = gui_int_of(gui_items(message)[k], &ok);
    return ok ? x : otherwise;
}

// SetFnInfo, SetVarInfo and SetEventInfo: the description in item 3.
pocket* set_member_info(int n, int event, word message) {
    static export_description d;
    // d is static because a signal can leave this function midway: what that call had allocated is
    // still reachable and is freed here by the next one.
    comexport_description_free(&d);
    memset(&d, 0, sizeof d);
    message_text(message, 2, d.name, EXPORT_NAME_MAX + 1);
    if (!d.name[0]) signal_error(ERR_DOMAIN, 0, 0, "oleserver", __LINE__);
    if (gui_count(message) <= 3) signal_error(ERR_DOMAIN, 0, 0, "oleserver", __LINE__);
    word desc = gui_items(message)[3];
    d.help_id = message_number(message, 4, -1);
    int kind;
    // The layouts part after item 4. Functions have invoke kind, help text and dispatch id in
    // items 5, 6 and 7; variables and events have the dispatch id in item 5.
    if (event == EV_SETFNINFO) {
        kind = EXPORT_FUNCTIONS;
        d.invoke_kind = uint64_t(message_number(message, 5, 1));
        message_text(message, 6, d.help_text, EXPORT_NAME_MAX + 1);
        // A missing id is stored as 0xFFFFFFFF, the -1 converted to unsigned.
        d.dispatch_id = uint32_t(message_number(message, 7, -1));
    } else {
        kind = event == EV_SETVARINFO ? EXPORT_VARIABLES : EXPORT_EVENTS;
        d.invoke_kind = event == EV_SETVARINFO ? 0x8000000E : 1;
        d.dispatch_id = uint32_t(message_number(message, 5, -1));
    }
    d.locale = 2048;
    // Nonzero means the description was not understood. It is freed before the signal, which does
    // not come back.
    if (comexport_parse_description(n, desc, &d)) {
        comexport_description_free(&d);
        signal_error(ERR_DOMAIN, 0, 0, "oleserver", __LINE__);
    }
    // a property's COM name comes from the export page only
    comexport_define_member(n, kind, &d, nullptr);
    comexport_description_free(&d);
    return add_ref(shared_one());
}

pocket* method(int n, int event, word message, int* handled) {
    *handled = 0;
    switch (event) {
        case EV_OLEREGISTER: {
            *handled = 1;
            char16_t arg[256];
            // arg stays empty when the message has no text there.
            message_text(message, 2, arg, 256);
            // a pass bound to fail leaves the entries written before
            if (server_progids_clash()) return int_scalar_from_i64(0);
            // The old entries go first, so that the registration that follows does not leave them
            // standing beside its own.
            unregister_servers();
            return int_scalar_from_i64(register_from_event(arg) ? 1 : 0);
        }
        case EV_OLEUNREGISTER:
            *handled = 1;
            // unregister_servers answers 0 for success, which the event reports as 1.
            return int_scalar_from_i64(unregister_servers() == 0 ? 1 : 0);
        case EV_SETFNINFO: case EV_SETVARINFO: case EV_SETEVENTINFO:
            *handled = 1;
            return set_member_info(n, event, message);
        default: return nullptr;
    }
}

void destroyed(int n) {
    // Looks at the table directly: native_of would make a record for an object that never had one,
    // just as it goes away.
    if (size_t(n) < natives.size() && natives[size_t(n)]) drop(n);
}

// Filled by position, so the order has to match gui_class_hook; null marks a hook not taken.
const gui_class_hook row = {stage, commit, created, get, method, destroyed, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr};

// The application event hook found at installation, called first on each event so that the chain
// goes on.
event_hook_fn before = nullptr;

// The COM identity belongs to the process: a workspace cleared or loaded
// keeps its identifier texts, not the objects made for it.
void workspace_events(uint32_t code) {
    if (before) before(code);
    // Dropping comes before the setup below, because ole_server_setup returns at once for a record
    // that still has its server object.
    if (code == EVENT_DISCARD_WORKSPACE || code == EVENT_NEW_WORKSPACE || code == EVENT_ENDING)
        for (size_t n = 0; n < natives.size(); n++)
            if (natives[n]) drop(int(n));
    // a loaded workspace's servers are set up again from the identifiers they kept
    if (code == EVENT_NEW_WORKSPACE && is_pocket_word(root_slot(RS_GUI_OBJECTS)))
        for (int n = 2; n < gui_object_limit(); n++)
            if (gui_class_of(n) == GC_OLESERVER || gui_class_of(n) == GC_ACTIVEXCONTROL) ole_server_setup(n);
}

}  // namespace

int32_t ole_run_mode_from_value(word v) {
    char16_t t[256];
    uint32_t k = text16(v, t, 256);
    if (!k) return -1;
    for (const auto& m : run_modes) {
        uint32_t i = 0;
        for (; m.name[i] && i < k; i++) {
            char16_t a = t[i] >= u'a' && t[i] <= u'z' ? char16_t(t[i] - 32) : t[i];
            char16_t b = m.name[i] >= 'a' && m.name[i] <= 'z' ? char16_t(m.name[i] - 32) : char16_t(m.name[i]);
            if (a != b) break;
        }
        // Both texts must end together. MultiUseSeparate agrees with all 8 letters of MultiUse but
        // has k = 16, so it goes on to its own entry; Multi stops at i = 5 with letters of the
        // name left and matches nothing.
        if (i == k && !m.name[i]) return m.code;
    }
    return -1;
}

server_part* ole_server_part(int n) {
    native* r = native_of(n);
    // The pointer stays good while the table grows, since the table holds pointers to records; it
    // ends when the record is dropped.
    return r ? &r->part : nullptr;
}

int ole_server_setup(int n) {
    native* r = native_of(n);
    if (!r) return 0;
    // Repeated calls are harmless: an identity once made is kept.
    if (r->part.server) return 1;
    // One unit more than the longest name allowed and its 0, so that a name of 129 is seen as too
    // long and refused instead of being cut to 128 and accepted.
    char16_t name[NAME_MAX_EXPORTED + 2];
    uint32_t k = ole_server_class_name(n, name, NAME_MAX_EXPORTED + 2);
    if (!k || k > NAME_MAX_EXPORTED) return 0;
    auto* so = static_cast<server_object*>(calloc(1, sizeof(server_object)));
    if (!so) return 0;
    make_guids(n, so);
    // Attached before the hook runs, so a call back into this function returns 1 and builds no
    // second identity.
    r->part.server = so;
    // Below another server or control the mode is MultiUse, whatever RunMode was kept or given
    // before.
    if (ole_server_has_exporting_ancestor(n)) r->part.run_mode = RUN_MULTI_USE;
    if (ole_server_setup_hook) ole_server_setup_hook(n, &r->part);
    return 1;
}

server_object* ole_server_object(int n) {
    native* r = native_of(n);
    if (!r) return nullptr;
    // Setup may refuse, for an empty or too long class name or for lack of memory; the result is
    // then null.
    if (!r->part.server) ole_server_setup(n);
    return r->part.server;
}

bool ole_server_is_instance(int n) {
    server_part* p = ole_server_part(n);
    return p && (p->server_flags & SERVER_IS_INSTANCE);
}

void ole_server_mark_instance(int n) {
    // The mark is held in the native part alone and goes with the record.
    if (server_part* p = ole_server_part(n)) p->server_flags |= SERVER_IS_INSTANCE;
}

int32_t ole_server_run_mode(int n) {
    server_part* p = ole_server_part(n);
    return p ? p->run_mode : -1;
}

uint32_t ole_server_class_name(int n, char16_t* out, uint32_t room) {
    out[0] = 0;
    if (room < 2) return 0;
    // ClassName when the class has it, else the last name of the object's path
    if (uint32_t k = text16(gui_other_value(n, 9), out, room)) return k;
    word p = gui_value(n, REC_PATH);
    if (!p || !gui_is_text(p)) return 0;
    char32_t t[1024];
    uint64_t m = gui_text(p, t, 1024);
    // Steps back to just after the last dot: #.F.Srv gives Srv, and a path without dots gives the
    // whole text.
    uint64_t start = m;
    while (start > 0 && t[start - 1] != U'.') start--;
    uint32_t k = 0;
    for (uint64_t i = start; i < m && k + 1 < room; i++) out[k++] = t[i] < 0x10000 ? char16_t(t[i]) : u'?';
    out[k] = 0;
    // a name cut by the room counts as longer than it
    return m - start >= room ? room : k;
}

bool ole_server_has_exporting_ancestor(int n) {
    // Starts at the parent, so an object does not count as its own ancestor, and ends when the
    // number falls to 1 or below.
    for (int p = gui_parent_of(n); p > 1; p = gui_parent_of(p)) {
        int c = gui_class_of(p);
        if (c == GC_OLESERVER || c == GC_ACTIVEXCONTROL) return true;
    }
    return false;
}

GUID workspace_type_library_guid() {
    GUID g{};
    word& slot = root_slot(RS_TYPE_LIBRARY_ID);
    if (is_pocket_word(slot) && guid_of_value(slot, &g)) return g;
    UuidCreate(&g);
    char16_t t[39];
    guid_text(g, t);
    pocket* v = wide_string_array(t);
    // Read after the new text is allocated, because an allocation can move what the slot refers
    // to. The slot gets the new value before the old one is released.
    word old = slot;
    slot = as_word(v);
    if (old) release_slot(&old);
    return g;
}

void guid_text(const GUID& g, char16_t out[39]) {
    // Leaves an empty text should the conversion fail.
    out[0] = 0;
    StringFromGUID2(g, reinterpret_cast<OLECHAR*>(out), 39);
}

bool ole_server_started_by_com() { return session_e_word != 0; }

void ole_server_store_libid_text(int n, const char16_t* text) {
    // Changes the kept text only: a server object already made keeps its libid, and the new one is
    // read at the next setup.
    if (native_of(n)) gui_other_store(n, ID_LIBID, wide_string_array(text));
}

export_member_list** ole_server_lists(int n) {
    native* r = native_of(n);
    // The lists can be changed in place through this pointer; ole_server_lists_changed must
    // follow, or the workspace keeps the old ones.
    return r ? r->lists : nullptr;
}

void ole_server_lists_changed(int n) {
    native* r = native_of(n);
    if (!r) return;
    // Saves all the lists as one value, the one native_of restores when it makes the record again.
    gui_other_store(n, ID_EXPORTS, comexport_lists_saved(r->lists));
}

void ole_server_install() {
    gui_class_hook_set(GC_OLESERVER, &row);
    export_class_types_install();
    // Without this test a second installation would store workspace_events as its own predecessor,
    // and the first event would call it without end.
    if (event_hook_table[EH_APPLICATION] != workspace_events) {
        before = event_hook_table[EH_APPLICATION];
        event_hook_table[EH_APPLICATION] = workspace_events;
    }
}
