// A bound library at run time: the host library carrying a workspace as its
// payload starts its interpreter and loads that workspace when it is first
// asked, serves the workspace's classes through DllGetClassObject and
// registers them, with itself as their in-process server.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "bound.h"
#include "host_entry.h"
#include "ole_server.h"
#include "root.h"
#include "server_objects.h"
#include "server_registration.h"
#include "startup.h"
#include "../platform/com/typelib.h"
#include "../gui/gui_model.h"

extern "C" int TavrelRegisterServer(uint32_t how);

namespace {

constexpr int TOOLBOX_BITMAP_NONE = 500;
char own_path[PATH_MAX];
int state = 0;   // 0 not tried, 1 ready, -1 failed

// The library's own file, as an absolute path.
bool find_own_path() {
    if (own_path[0]) return true;
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&TavrelRegisterServer), &info) || !info.dli_fname) return false;
    return realpath(info.dli_fname, own_path) != nullptr;
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

// Starts the interpreter with the stored flags and loads the stored
// workspace, once: 1 when the library carries one and it is loaded, 0 when
// it carries none, -1 when the start or the load failed.
int start_from_payload() {
    if (state) return state;
    state = -1;
    if (!find_own_path()) return state;
    int fd = open(own_path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        return state;
    }
    bound_item_place ws, fl;
    if (!bound_item_find(fd, uint64_t(st.st_size), BOUND_WORKSPACE, &ws)) {
        close(fd);
        return state = 0;
    }
    uint8_t b[4] = {};
    uint32_t flags = 0;
    if (bound_item_find(fd, uint64_t(st.st_size), BOUND_HOST_FLAGS, &fl) && fl.length >= 4 &&
        pread(fd, b, 4, off_t(fl.offset)) == 4)
        flags = le32(b);
    if (Tavrel_Initialize(nullptr, nullptr, flags, nullptr) && workspace_load_in_host(fd, ws.offset, ws.length) == 0)
        state = 1;
    close(fd);
    return state;
}

}  // namespace

extern "C" HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
    if (start_from_payload() < 0) {
        if (out) *out = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return Tavrel_DllGetClassObject(&clsid, &iid, out);
}

// how 0: the workspace's OLEServers registered with this file as their
// server, any earlier entries of theirs removed first. 0 on success.
extern "C" int TavrelRegisterServer(uint32_t how) {
    if (how != 0 || start_from_payload() != 1) return 1;
    char16_t module[PATH_MAX];
    size_t n = utf8_to_utf16_lossless(own_path, strlen(own_path), module, PATH_MAX - 1);
    module[n] = 0;
    if (server_unregister_walk(1) != 0) return 1;
    if (!is_pocket_word(root_slot(RS_GUI_OBJECTS))) return 0;
    // a control whose picture the file carries takes the number it was stored under
    uint8_t* classes = nullptr;
    uint64_t class_bytes = 0;
    {
        int fd = open(own_path, O_RDONLY | O_CLOEXEC);
        struct stat st;
        bound_item_place p{};
        if (fd >= 0 && fstat(fd, &st) == 0 && bound_item_find(fd, uint64_t(st.st_size), BOUND_TOOLBOX_CLASSES, &p) &&
            p.length % 16 == 0 && p.length <= (uint64_t(1) << 24) && (classes = static_cast<uint8_t*>(malloc(p.length ? p.length : 1))) &&
            pread(fd, classes, p.length, off_t(p.offset)) == ssize_t(p.length))
            class_bytes = p.length;
        if (fd >= 0) close(fd);
    }
    auto number_of = [&](int k) {
        server_object* so = ole_server_object(k);
        for (uint64_t at = 0; so && at < class_bytes; at += 16)
            if (memcmp(classes + at, &so->clsid, 16) == 0) return int(BOUND_BITMAP_FIRST + at / 16);
        return TOOLBOX_BITMAP_NONE;
    };
    for (int k = 1; k < gui_object_limit(); k++) {
        int c = gui_class_of(k);
        if ((c != GC_OLESERVER && c != GC_ACTIVEXCONTROL) || ole_server_is_instance(k) ||
            ole_server_has_exporting_ancestor(k))
            continue;
        if (FAILED(server_register(k, module, c == GC_OLESERVER ? 0 : number_of(k)))) {
            free(classes);
            return 1;
        }
    }
    free(classes);
    // the library carries its classes' type library: its own path names it
    ITypeLib* lib = nullptr;
    if (FAILED(LoadTypeLib(module, &lib)) || !lib) return 1;
    char16_t folder[PATH_MAX];
    memcpy(folder, module, (n + 1) * sizeof(char16_t));
    for (size_t i = n; i > 0; i--)
        if (folder[i - 1] == u'/') {
            folder[i - 1] = 0;
            break;
        }
    HRESULT h = RegisterTypeLib(lib, module, folder);
    lib->Release();
    return FAILED(h) ? 1 : 0;
}
