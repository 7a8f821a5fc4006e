// The registration pass (library and class keys written) and its opposite
// (keys removed, library file deleted).
#include "server_registration.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

#include "../gui/gui_model.h"
#include "com_registry.h"
#include "host_process.h"
#include "nspath.h"
#include "ole_server.h"
#include "server_setup.h"
#include "status.h"
#include "sysvars.h"
#include "tlib_export.h"
#include "../gui/busy_cursor.h"
#include "utf8form.h"

namespace {

constexpr uint32_t TEXT_UNITS = 1024;

// Joins up to three pieces into one status line. A null piece adds nothing, and text beyond 1023
// units is cut so that the terminator still fits.
void say(uint32_t channel, const char16_t* a, const char16_t* b = nullptr, const char16_t* c = nullptr) {
    char16_t t[TEXT_UNITS];
    uint32_t k = 0;
    for (const char16_t* s : {a, b, c})
        for (; s && *s && k + 1 < TEXT_UNITS; s++) t[k++] = *s;
    t[k] = 0;
    status_write(t, channel);
}

// Looks for the end of the text already in the buffer, so the buffer must hold a terminated string
// before the first call. What does not fit in room, terminator included, is dropped without a
// sign.
void append(char16_t* out, uint32_t room, const char16_t* s) {
    uint32_t k = 0;
    while (out[k]) k++;
    for (; s && *s && k + 1 < room; s++) out[k++] = *s;
    out[k] = 0;
}

// An object ⎕EX took away that a client still keeps alive: its name no
// longer leads to it, and a class made again under that name takes its place.
bool erased(int n) {
    // An object that still leads to a namespace is in use, whatever its path says.
    if (gui_space_of_object(n)) return false;
    word p = gui_value(n, REC_PATH);
    if (!gui_is_text(p)) return false;
    char32_t text[PATH_TEXT_MAX];
    uint64_t length = gui_text(p, text, PATH_TEXT_MAX);
    // a path through an unnamed namespace cannot be walked, and tells nothing
    for (uint64_t i = 0; i < length; i++)
        if (text[i] == U'[') return false;
    return true;
}

// Objects the pass writes: OLEServers that are no instance and have no exporting ancestor.
bool registered_by_pass(int n) {
    int c = gui_class_of(n);
    // an ActiveXControl is written once it has its window
    bool exported = c == GC_OLESERVER || (c == GC_ACTIVEXCONTROL && gui_window_handle(n));
    return exported && !ole_server_is_instance(n) && !ole_server_has_exporting_ancestor(n) && !erased(n);
}

// Cutting class names to a ProgID's length can give two classes one
// ProgID: then nothing is written. A ProgID held by a class made before
// (the same name made again) passes to the new one.
}  // namespace

// Compares each pair of classes the pass would write once, the second index starting above the
// first, and stops at the first clash. Two class names whose first 31 units agree come out as the
// same ProgID here.
bool server_progids_clash() {
    int limit = gui_object_limit();
    for (int n = 1; n < limit; n++) {
        if (!registered_by_pass(n)) continue;
        char16_t a[64], d[64];
        server_progid(n, a, d);
        for (int k = n + 1; k < limit; k++) {
            if (!registered_by_pass(k)) continue;
            char16_t b[64];
            server_progid(k, b, d);
            // The whole 64-unit arrays are compared, not just the text. This works because
            // server_progid zeroes the array before filling it, so nothing stale follows the
            // terminator.
            if (!memcmp(a, b, sizeof a)) {
                say(STATUS_ERROR, u"Error! Two classes would share the ProgID ", a);
                return true;
            }
        }
    }
    return false;
}

namespace {

// Copies the workspace name as one 16-bit unit per character. A character above U+FFFF becomes
// "?", and no value at all gives an empty string.
void wsid_text(char16_t* out, uint32_t room) {
    out[0] = 0;
    pocket* w = wsid_value();
    uint64_t n = w ? pocket_element_count(w) : 0;
    const char32_t* t = w ? static_cast<const char32_t*>(pocket_data(w)) : nullptr;
    uint32_t k = 0;
    for (uint64_t i = 0; i < n && k + 1 < room; i++) out[k++] = t[i] < 0x10000 ? char16_t(t[i]) : u'?';
    out[k] = 0;
}

// ⎕WSID up to its last "/" or "\".
void wsid_directory(char16_t* out, uint32_t room) {
    wsid_text(out, room);
    // With no separator the cut stays at 0 and the result is empty. For "/home/ws/a" the last
    // separator is at index 8, which leaves "/home/ws".
    uint32_t cut = 0;
    for (uint32_t i = 0; out[i]; i++)
        if (out[i] == u'/' || out[i] == u'\\') cut = i;
    out[cut] = 0;
}

}  // namespace

// Both arrays must have room for 64 units. A class "Sums" gives "tavrel.Sums" and "Tavrel Sums
// Object" for an OLEServer, but "Tavrel.Sums.SumsCtrl.1" and "Tavrel Sums Control" for an
// ActiveXControl.
void server_progid(int n, char16_t* progid, char16_t* description) {
    char16_t name[PROGID_NAME_MAX + 1];
    char16_t full[256];
    ole_server_class_name(n, full, 256);
    uint32_t k = 0;
    for (; full[k] && k < PROGID_NAME_MAX; k++) name[k] = full[k];
    name[k] = 0;
    memset(progid, 0, 64 * sizeof(char16_t));
    description[0] = 0;
    if (gui_class_of(n) == GC_ACTIVEXCONTROL) {
        // Tavrel.N.NCtrl.1
        append(progid, 64, u"Tavrel.");
        append(progid, 64, name);
        append(progid, 64, u".");
        append(progid, 64, name);
        append(progid, 64, u"Ctrl.1");
        append(description, 64, u"Tavrel ");
        append(description, 64, name);
        append(description, 64, u" Control");
        return;
    }
    append(progid, 64, u"tavrel.");
    append(progid, 64, name);
    append(description, 64, u"Tavrel ");
    append(description, 64, name);
    append(description, 64, u" Object");
}

// The registration takes the class name as ole_server_class_name gives it, while the ProgID
// carries the cut one. The record only points at this function's local arrays, so it is good for
// the length of the com_class_register call. An object without a server object has no identifiers
// to write and fails.
HRESULT server_register(int n, const char16_t* command_line, int bitmap) {
    char16_t full[256], progid[64], description[64];
    ole_server_class_name(n, full, 256);
    server_progid(n, progid, description);
    say(STATUS_INFO, u"Updating Registry for ", progid);
    server_object* so = ole_server_object(n);
    if (!so) return E_FAIL;
    com_class_registration r{};
    r.name = full;
    r.clsid = so->clsid;
    r.library = so->libid;
    r.dispatch = so->dispatch_iid;
    r.events = so->event_iid;
    r.progid = progid;
    r.description = description;
    r.server = command_line;
    r.nested = ole_server_has_exporting_ancestor(n);
    r.control = gui_class_of(n) == GC_ACTIVEXCONTROL;
    r.in_host_process = in_host_process != 0;
    r.bitmap = bitmap;
    return com_class_register(r);
}

// Puts the library's path under "win32" too, next to an existing "win64" entry. It needs the
// version key to be there already, so it runs after RegisterTypeLib, and it returns true only when
// the value itself was set.
bool type_library_add_win32_key(const char16_t* path, const TLIBATTR* a) {
    char16_t lib[39], key[128];
    guid_text(a->guid, lib);
    char v[32];
    // Version numbers in this key are hexadecimal: major 1, minor 10 gives "\1.a\0". The last part
    // is a backslash and the digit 0, the neutral language, not a string terminator.
    snprintf(v, sizeof v, "\\%x.%x\\0", a->wMajorVerNum, a->wMinorVerNum);
    key[0] = 0;
    append(key, 128, u"TypeLib\\");
    append(key, 128, lib);
    uint32_t k = 0;
    while (key[k]) k++;
    for (const char* c = v; *c; c++) key[k++] = char16_t(*c);
    key[k] = 0;
    HKEY base = 0, w64 = 0, w32 = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ | KEY_WRITE, &base) != ERROR_SUCCESS) return false;
    bool written = false;
    if (RegOpenKeyExW(base, u"win64", 0, KEY_READ, &w64) == ERROR_SUCCESS) {
        RegCloseKey(w64);
        if (RegCreateKeyExW(base, u"win32", 0, nullptr, 0, KEY_WRITE, nullptr, &w32, nullptr) == ERROR_SUCCESS) {
            uint32_t units = 0;
            while (path[units]) units++;
            written = RegSetValueExW(w32, u"", 0, REG_SZ, reinterpret_cast<const uint8_t*>(path),
                                     DWORD((units + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
            RegCloseKey(w32);
        }
    }
    RegCloseKey(base);
    return written;
}

bool register_servers(bool register_it, const char16_t* command_line) {
    busy_cursor_raise();
    say(STATUS_INFO, u"");
    say(STATUS_INFO, u"Processing OLEServers...");
    // Every way out after the cursor is raised goes through this, so the raise is always matched
    // by a lower and the closing lines are always said.
    auto finish = [](bool result) {
        say(STATUS_INFO, u"Finished processing OLEServers");
        say(STATUS_INFO, u"");
        busy_cursor_lower();
        return result;
    };
    // Checked before the library is created, so a clash leaves both the file and the registry as
    // they were.
    if (register_it && server_progids_clash()) return finish(false);
    char16_t file[256];
    type_library_file_name(file, 256);
    ICreateTypeLib2* lib = type_library_create(file);
    if (!lib) {
        say(STATUS_ERROR, u"Could not create type library ", file);
        return finish(false);
    }
    bool ok = true;
    int limit = gui_object_limit();
    // The first object that cannot be added ends the loop, and the library is then not saved.
    for (int n = 1; n < limit && ok; n++)
        if (registered_by_pass(n)) ok = type_library_add_object(lib, n, command_line, register_it) != 0;
    ITypeLib* tl = nullptr;
    if (ok) ok = SUCCEEDED(lib->SaveAllChanges());
    // The reading interface is asked for only after a successful save. It holds its own reference,
    // so the creating interface can be released next on success and failure alike.
    if (ok) ok = SUCCEEDED(lib->QueryInterface(IID_ITypeLib, reinterpret_cast<void**>(&tl))) && tl;
    lib->Release();
    if (!ok) {
        if (tl) tl->Release();
        say(STATUS_ERROR, u"Error! Could not write type library ", file);
        return finish(false);
    }
    if (register_it) {
        char16_t help[256];
        wsid_directory(help, 256);
        if (FAILED(RegisterTypeLib(tl, reinterpret_cast<OLECHAR*>(file), reinterpret_cast<OLECHAR*>(help)))) {
            say(STATUS_ERROR, u"Error! Could not register type library ", file);
        } else {
            TLIBATTR* a = nullptr;
            if (SUCCEEDED(tl->GetLibAttr(&a)) && a) {
                type_library_add_win32_key(file, a);
                tl->ReleaseTLibAttr(a);
            }
        }
    }
    tl->Release();
    // Makes the servers and clients in this workspace drop the library they had loaded and read
    // the new one. It is needed even when nothing was registered, since the file has been
    // rewritten.
    server_libraries_written();
    return finish(true);
}

// Handles n first, then its children, depth first. An object that is no server, or has no server
// object, is passed over but its children are still visited. The first registry error ends the
// whole walk.
LONG server_unregister_walk(int n) {
    if (gui_class_of(n) == GC_OLESERVER || gui_class_of(n) == GC_ACTIVEXCONTROL) {
        char16_t progid[64], description[64];
        server_progid(n, progid, description);
        server_object* so = ole_server_object(n);
        if (so) {
            // the ProgID goes with whatever class it names: a class made
            // again after ⎕EX finds it left by the one before
            GUID lib = workspace_type_library_guid();
            if (LONG e = com_class_unregister(progid, &so->clsid, &so->dispatch_iid, &lib)) return e;
        }
    }
    int limit = gui_object_limit();
    for (int k = 2; k < limit; k++)
        if (k != n && gui_parent_of(k) == n)
            if (LONG e = server_unregister_walk(k)) return e;
    return ERROR_SUCCESS;
}

LONG unregister_servers() {
    busy_cursor_raise();
    say(STATUS_INFO, u"");
    say(STATUS_INFO, u"Unregistering OLEServers...");
    // An error is kept rather than returned at once, so the library file is still deleted and the
    // busy cursor lowered.
    LONG result = server_unregister_walk(1);
    char16_t file[256];
    type_library_file_name(file, 256);
    char path[1024];
    uint32_t k = 0;
    // One character takes at most 4 bytes in UTF-8. Stopping once k reaches 1020 leaves room for a
    // full character and the terminator: from k = 1019 the bytes end at 1022 and the terminator
    // goes to 1023.
    for (uint64_t i = 0; file[i] && k + 4 < sizeof path;) k += utf8_encode_scalar(utf16_next(file, 256, &i), path + k);
    path[k] = 0;
    if (unlink(path) == 0) {
        say(STATUS_INFO, u"Deleted File ", file);
    } else {
        // The errno of the unlink is put into text before any other call can change it. A failed
        // delete is only reported; the result still speaks for the registry alone.
        char e[16];
        snprintf(e, sizeof e, "%d", errno);
        char16_t code[16];
        uint32_t i = 0;
        for (; e[i]; i++) code[i] = char16_t(e[i]);
        code[i] = 0;
        char16_t t[TEXT_UNITS] = u"Could not delete file ";
        append(t, TEXT_UNITS, file);
        append(t, TEXT_UNITS, u". Error ");
        append(t, TEXT_UNITS, code);
        status_write(t, STATUS_ERROR);
    }
    say(STATUS_INFO, u"Finished unregistered OLEServers");
    say(STATUS_INFO, u"");
    busy_cursor_lower();
    return result;
}

// Builds the command line that is registered to start this program: its own path, the event's
// argument, then the workspace name in quotes, as in /opt/app -x "/w/a".
bool register_from_event(const char16_t* argument) {
    char program[1024];
    ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    // readlink adds no terminator, hence the byte kept free above. When it fails, the program part
    // is left empty.
    program[n > 0 ? n : 0] = 0;
    char16_t line[TEXT_UNITS];
    uint32_t k = 0;
    for (const char* c = program; *c && k + 1 < TEXT_UNITS; c++) line[k++] = char16_t(uint8_t(*c));
    line[k] = 0;
    append(line, TEXT_UNITS, u" ");
    append(line, TEXT_UNITS, argument ? argument : u"");
    append(line, TEXT_UNITS, u" \"");
    char16_t wsid[512];
    wsid_text(wsid, 512);
    append(line, TEXT_UNITS, wsid);
    append(line, TEXT_UNITS, u"\"");
    return register_servers(true, line);
}
