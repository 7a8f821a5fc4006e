// Finding, testing and initialising the bridge library: loaded by its
// Windows name through the native-call loader's name forms, refused below
// the least build, then one AppDomain made through InitBridge.
#include "net_library.h"
#include "callin.h"
#include <dlfcn.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "root.h"
#include "startup.h"
#include "status.h"
#include "net_objects.h"
#include "../platform/native_lib/native_lib.h"
#include "../platform/dialogs/questions.h"

bridge_state net_state = {};

namespace {

constexpr int MAJOR = 15, MINOR = 0;
constexpr uint32_t REPORT = STATUS_ERROR | STATUS_ECHO;   // the Status window's flags 34
constexpr int WORD_REPORT_MODE = 3, WORD_SET_ATOMIC_VECTOR = 86, WORD_INFO_ARRAY = 98;

using init_bridge_fn = void** (*)(bridge_state*, const char16_t*, void**);
using bin_domain_fn = void (*)(bridge_state*, void**, int32_t);

void* library = nullptr;
bool init_pending = false;
void** domain_interface = nullptr;
void* domain_record[3] = {};
uint64_t generation = 0;

// Failures go to the Status window; the first is also told in a message box
// when a session keeps that window, which may not be shown.
bool failed = false;

void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char text[2048];
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char16_t line[2048];
    utf8_to_utf16_lossless(text, strlen(text), line, sizeof line / sizeof line[0]);
    status_write(line, REPORT);
    // the console has the lines on standard error already
    if (!failed && status_window_hook) MessageBoxW(0, line, u"Bridge", MB_OK | MB_ICONHAND);
    failed = true;
}

// The third field of the version record the library exports (four 16-bit
// fields); a library without one counts as version 0.
unsigned library_build(void* lib) {
    const uint16_t* v = static_cast<const uint16_t*>(native_library_symbol(lib, "BridgeFileVersion"));
    return v ? v[2] : 0;
}

// The library's own path, for the refusal (at most room - 1 bytes).
void library_path(void* lib, char* out, size_t room) {
    out[0] = 0;
    Dl_info info{};
    void* sym = native_library_symbol(lib, "BridgeFileVersion");
    if (!sym) sym = native_library_symbol(lib, "InitBridge");
    if (sym && dladdr(sym, &info) && info.dli_fname) snprintf(out, room, "%s", info.dli_fname);
}

void initialise() {
    if (!library) return;
    char16_t name[256];
    char narrow[256];
    snprintf(narrow, sizeof narrow, "Tavrel%i%iUnicode%sDomain#%x", MAJOR, MINOR, "", unsigned(net_state.domain_counter));
    net_state.domain_counter++;
    size_t i = 0;
    for (; narrow[i] && i < 255; i++) name[i] = char16_t(uint8_t(narrow[i]));
    name[i] = 0;
    net_services_fill(&net_state);
    auto init = reinterpret_cast<init_bridge_fn>(native_library_symbol(library, "InitBridge"));
    errno = init ? 0 : ENOSYS;
    void** iface = init ? init(&net_state, name, domain_record) : nullptr;
    if (!iface) {
        int error = errno;
        report("Could not load bridge interface functions. (Error 0x%08x: \"%s\")", unsigned(error),
               strerror(error));
        return;
    }
    domain_interface = iface;
    net_state.current_interface = iface;
    static char16_t av[256];
    for (int c = 0; c < 256; c++) av[c] = char16_t(c);
    reinterpret_cast<void (*)(void**, bridge_state*, const char16_t*)>(iface[WORD_SET_ATOMIC_VECTOR])(iface, &net_state,
                                                                                                      av);
    reinterpret_cast<void (*)(void**, bridge_state*, int32_t*)>(iface[WORD_REPORT_MODE])(iface, &net_state,
                                                                                        &net_state.bridge_mode);
}

}  // namespace

void** load_bridge_library(void* handle) {
    if (handle) {
        library = handle;
        net_state.load_attempted = 1;
        init_pending = true;
    } else if (!net_state.load_attempted) {
        char name[256];
        snprintf(name, sizeof name, "bridge%i%i-64_unicode.dll", MAJOR, MINOR);
        net_state.load_attempted = 1;
        init_pending = true;
        if (!library) {
            int error = 0;
            library = native_library_open(name, &error);
            if (!library) report("Could not load bridge interface library %s. (Error 0x%08x: \"%s\")", name,
                                 unsigned(error), strerror(error));
        }
        if (library) {
            unsigned build = library_build(library);
            if (build < BRIDGE_LEAST_BUILD) {
                char path[1024];
                library_path(library, path, sizeof path);
                report("The loaded bridge library (%s) is of a lower version than required. Version %i.%i.%u was "
                       "found but version %i.%i.%u or greater is needed.",
                       path, MAJOR, MINOR, build, MAJOR, MINOR, unsigned(BRIDGE_LEAST_BUILD));
                native_library_close(library);
                library = nullptr;
            }
        }
    }
    if (init_pending && library) {
        initialise();
        init_pending = false;
    }
    return domain_interface;
}

int32_t net_domain_number(void** iface) {
    using domain_id_fn = int32_t (*)(bridge_state*, void*);
    auto id = library ? reinterpret_cast<domain_id_fn>(native_library_symbol(library, "GetAppDomainID")) : nullptr;
    return id && iface ? id(&net_state, iface) : -1;
}

void** net_interface() { return domain_interface; }
bool net_library_loaded() { return library != nullptr; }
void* net_bridge_export(const char* name) { return library ? native_library_symbol(library, name) : nullptr; }
uint64_t net_generation() { return generation; }

bool net_unload_domains() {
    if (!library) return false;
    bool unloaded = false;
    // an AppDomain already unloaded is not unloaded again
    if (!domain_interface) {
        init_pending = true;
        return false;
    }
    if (auto bin = reinterpret_cast<bin_domain_fn>(native_library_symbol(library, "BinAppDomain"))) {
        // the names found through the AppDomain's types go with it, and
        // every handle its objects hold
        net_names_drop_everywhere();
        net_handles_walk(true);
        // the bridge's threads served the AppDomain's calls: they go too
        call_in_close_forwarding();
        net_exception_forget();
        generation++;
        net_services_fill(&net_state);
        bin(&net_state, domain_record, 1);
        domain_interface = nullptr;
        net_state.current_interface = nullptr;
        unloaded = true;
    }
    // the next .NET operation makes a new AppDomain
    init_pending = true;
    return unloaded;
}

pocket* net_info_array() {
    void** iface = load_bridge_library(nullptr);
    if (!iface) return nullptr;
    temps_node slot;
    temps_push(&slot, nullptr);
    net_state.current_interface = iface;
    reinterpret_cast<void (*)(void**, bridge_state*, word*)>(iface[WORD_INFO_ARRAY])(iface, &net_state, &slot.pocket);
    temps_pop(&slot);
    return is_pocket_word(slot.pocket) ? as_pocket(slot.pocket) : nullptr;
}
