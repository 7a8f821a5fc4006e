// OLEServer objects' native part (COM identity, run mode, registration
// state), made from what the workspace keeps with the object, and its accessors.
#pragma once
#include <cstdint>

#include "../platform/com/com_types.h"
#include "com_iface.h"
#include "comexport.h"
#include "pocket.h"

// Property ids of the class.
constexpr int PID_EXPORTEDFNS = 316, PID_EXPORTEDVARS = 317, PID_EXPORTEDEVENTS = 318, PID_SERVER_CLASSID = 319,
              PID_HELPFILE = 326, PID_TYPELIBID = 333, PID_TYPELIBFILE = 334, PID_SERVERVERSION = 336,
              PID_RUNMODE = 338, PID_SHOWSESSION = 339;
// The longest HelpFile path the type library is given (a path's limit here).
constexpr uint64_t HELP_FILE_MAX = 4096;
// Events and methods of the class.
constexpr int EV_OLEREGISTER = 530, EV_OLEUNREGISTER = 531, EV_PRECREATE = 534, EV_SETFNINFO = 545,
              EV_SETVARINFO = 546, EV_SETEVENTINFO = 547;
// The workspace's type-library identifier (registry-form text), saved with it.
constexpr int RS_TYPE_LIBRARY_ID = 38;

enum ole_run_mode : int32_t {
    RUN_SINGLE_USE = 0, RUN_MULTI_USE = 1, RUN_MULTI_USE_SEPARATE = 2, RUN_RUNNING_OBJECT = 123,
};
enum : uint32_t { SERVER_IS_INSTANCE = 1, SERVER_UI_ACTIVE = 8, SERVER_CLOSING = 16 };
enum : uint32_t { REGISTERED_CLASS_OBJECT = 1, REGISTERED_RUNNING_OBJECT = 2 };

// Entries 0-17: the server's own interface objects; 18 the ITypeLib of its
// library and 19 the dispatch of the server that handed it out (both foreign,
// released rather than freed).
constexpr int SERVER_INTERFACES = 20, SERVER_OWN_INTERFACES = 18;
struct server_interface_array {
    com_iface* own[SERVER_OWN_INTERFACES];
    IUnknown* type_library;
    IUnknown* parent_dispatch;
};

// C heap, zeroed when made.
struct server_object {
    server_interface_array* interfaces;
    CLSID clsid;
    GUID libid;
    GUID dispatch_iid;
    uint32_t class_cookie;
    uint32_t active_cookie;
    uint32_t registration;   // REGISTERED_ bits
    GUID event_iid;
    void* pending_list;      // nodes whose first word is the next; freed with the object
    IUnknown* outer_unknown;
};

struct server_part {
    int32_t version_major, version_minor;
    server_object* server;      // null before set-up and after a tear-down
    int32_t outstanding_refs;   // all references held on the server's interface objects
    int32_t run_mode;           // ole_run_mode
    uint32_t server_flags;      // SERVER_ bits
};

// The native part of object n: null unless n is an OLEServer. Made on first
// use (after a load from what the workspace kept), with no server_object yet.
server_part* ole_server_part(int n);
// The part's server_object, set up (identifiers filled) when it has none; null
// for an object that is no OLEServer or whose names are too long to export.
server_object* ole_server_object(int n);
// Set-up: 1, or 0 when the class or namespace name is longer than 128
// characters (the part then keeps no server_object).
int ole_server_setup(int n);
// Whether n was made as an instance for a client (SERVER_IS_INSTANCE).
bool ole_server_is_instance(int n);
int32_t ole_server_run_mode(int n);
// The class name (ClassName, else the namespace's name) in room units, 0-ended; its length.
uint32_t ole_server_class_name(int n, char16_t* out, uint32_t room);
// Whether a parent, grandparent ... of n is an OLEServer or ActiveXControl.
bool ole_server_has_exporting_ancestor(int n);
// Marks n as an instance made for a client (set before its set-up).
void ole_server_mark_instance(int n);

// The identifier texts kept with n (registry form).
void ole_server_store_libid_text(int n, const char16_t* text);
// RunMode's code of a name given in any case; -1 for any other value.
int32_t ole_run_mode_from_value(word v);

// The workspace's type-library GUID, made on first use.
GUID workspace_type_library_guid();
// A GUID's registry-form text ("{8-4-4-4-12}") into 39 units.
void guid_text(const GUID& g, char16_t out[39]);

// Called before a native part is freed (its object destroyed, or the
// workspace cleared or replaced), so the module owning the interface objects
// and registrations lets go of them; server may be null.
extern void (*ole_server_release_hook)(int n, server_part* part);
// Called once a part has a server_object, with whether the process was
// started by COM: class-object registration belongs to that module.
extern void (*ole_server_setup_hook)(int n, server_part* part);
// Whether the process was started by COM (an argument word "-E" in either case).
bool ole_server_started_by_com();

void ole_server_install();

// For the export module: the three lists of n (null when n is no OLEServer),
// and the note that they changed, which keeps them with the object.
export_member_list** ole_server_lists(int n);
void ole_server_lists_changed(int n);
