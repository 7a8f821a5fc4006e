// The host road into the interpreter: a program that loaded it as a shared
// library starts it, gives it a workspace image from memory, runs the
// workspace's ⎕LX and asks for the class objects of its exported servers.
#include <csetjmp>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include "host_entry.h"
#include "server_objects.h"
#include "server_registration.h"
#include "error.h"
#include "iosys.h"
#include "names.h"
#include "nspath.h"
#include "root.h"
#include "startup.h"
#include "syscmd.h"
#include "ws.h"
#include "ws_load.h"
#include "../gui/gui_model.h"
#include "../session/session_frame.h"
#include "../session/session_menu.h"
#include "../session/host_flags_access.h"

int (*host_main_hook)(const char16_t* command_line) = nullptr;

namespace {

void* resource_module = nullptr;   // the host's handle, until start-up loads its own
int started = 0;
jmp_buf start_point;
bool starting = false;

constexpr uint64_t SECTION_HEADER = 32;   // a section's header, before its bytes

uint64_t le(const uint8_t* at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | at[i];
    return v;
}

// A start that ends in leave_interpreter comes back here instead.
void start_failed(unsigned) {
    if (starting) longjmp(start_point, 1);
}

}  // namespace

uint64_t workspace_image_bytes(const uint8_t* p) {
    if (!image_header_is_workspace(p)) return 0;
    architecture_differences differs;
    decode_format_flags(&differs, p[7]);
    if (differs.word_size || differs.byte_order) return 0;
    uint64_t heap = le(p + 16, 8), root = le(p + 24, 8), segments = le(p + 32, 4);
    if (root != WS_ROOT_AREA_BYTES || segments == 0 || heap > (uint64_t(1) << 48)) return 0;
    uint64_t total = WS_HEADER_BYTES + root + heap;
    for (uint64_t k = 1; k < segments; k++) {
        uint64_t bytes = le(p + total + 16, 8);
        if (bytes > (uint64_t(1) << 48)) return 0;
        total += SECTION_HEADER + bytes;
    }
    return total;
}

int start_embedded(const char16_t* options) {
    if (started) return 1;
    in_host_process = 1;
    start_returns_to_host = 1;
    host_start_failed_hook = start_failed;
    if (setjmp(start_point)) {
        starting = false;
        return 0;
    }
    starting = true;
    int code = host_main_hook ? host_main_hook(options ? options : u"") : 9;
    starting = false;
    if (code) return 0;
    started = 1;
    return 1;
}

extern "C" int Tavrel_Initialize(void* module, const char16_t* options, uint32_t flags, host_exit_fn on_exit) {
    if (started) return 1;
    resource_module = module;
    host_flags_set(flags);
    host_exit_callback = on_exit;
    return start_embedded(options);
}

extern "C" int Tavrel_LoadWorkspace(const void* image) {
    if (!image) return in_host_process ? 0 : 1;
    if (!started) return 0;
    uint64_t bytes = workspace_image_bytes(static_cast<const uint8_t*>(image));
    if (!bytes) return 0;
    // the loader reads from a descriptor: the image goes into an anonymous file
    int fd = memfd_create("workspace", MFD_CLOEXEC);
    if (fd < 0) return 0;
    const char* at = static_cast<const char*>(image);
    for (uint64_t done = 0; done < bytes;) {
        ssize_t put = write(fd, at + done, size_t(bytes - done));
        if (put <= 0) {
            close(fd);
            return 0;
        }
        done += uint64_t(put);
    }
    int status = workspace_load_in_host(fd, 0, bytes);
    close(fd);
    return status == 0 ? 1 : 0;
}

int workspace_load_in_host(int fd, uint64_t offset, uint64_t bytes) {
    // as a bound program's own workspace is loaded at start-up: an error on
    // the way lands here
    static volatile int status;
    status = -1;
    startup_finished = 0;
    if (setjmp(startup_recovery_point) == 0) status = workspace_load_descriptor(fd, offset, bytes);
    startup_finished = 1;
    if (status != 0) return status;
    release_thread_context(0);
    set_current_space(as_word(root_namespace()));
    // a host without a session window still gets the Session object
    if (!session_frame) expose_session_menu(true);
    return 0;
}

extern "C" void Tavrel_RunLX() {
    latent_pending = 1;
    run_session_loop();
}

extern "C" HRESULT Tavrel_DllGetClassObject(const CLSID* clsid, const IID* iid, void** out) {
    if (out) *out = nullptr;
    if (!clsid || !iid || !out) return E_POINTER;
    bool found = false;
    // a workspace without GUI objects has no object table yet
    if (started && is_pocket_word(root_slot(RS_GUI_OBJECTS))) {
        for (int n = 1; n < gui_object_limit(); n++) {
            server_part* sp = server_part_of(n);
            // a loaded workspace's objects are set up when first asked for
            server_object* so = sp ? ole_server_object(n) : nullptr;
            if (!so || (sp->server_flags & SERVER_IS_INSTANCE) || !IsEqualGUID(so->clsid, *clsid)) continue;
            found = true;
            if (IUnknown* u = server_object_unknown(n)) u->QueryInterface(*iid, out);
            break;
        }
    }
    if (*out) return S_OK;
    return found ? CLASS_E_CLASSNOTAVAILABLE : E_UNEXPECTED;
}

extern "C" int Tavrel_DllCanUnloadNow() { return server_live_count <= 0 ? 1 : 0; }

extern "C" HRESULT Tavrel_RegisterActiveXControls(uint32_t register_them, const char16_t* module_path) {
    LONG gone = unregister_servers();
    if (!register_them) return gone ? E_FAIL : S_OK;
    if (!is_pocket_word(root_slot(RS_GUI_OBJECTS))) return S_OK;
    // OLEServers take toolbox bitmap 0; the first failure ends the pass
    for (int n = 1; n < gui_object_limit(); n++) {
        if (gui_class_of(n) != GC_OLESERVER) continue;
        if (FAILED(server_register(n, module_path, 0))) return E_FAIL;
    }
    return S_OK;
}
