// The binder's COM kinds: an OCX or in-process server made from the host
// library (the workspace, type library and version block appended to a copy
// of it, which then registers itself), and out-of-process registration.
#include "bound_library.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bound.h"
#include "config.h"
#include "server_registration.h"
#include "startup.h"
#include "status.h"
#include "tlib_export.h"
#include "ws_file.h"
#include "ole_server.h"
#include "server_objects.h"
#include "../gui/busy_cursor.h"
#include "../gui/gui_model.h"
#include "../gui/image_objects.h"
#include "../gui/popup_boxes.h"
#include "../platform/globalmem/globalmem.h"

namespace {

constexpr int PATH_BYTES = 4 * BIND_TEXT_UNITS + 64;
constexpr int KIND_OCX = 0;

void narrow(const char16_t* s, char* out, size_t room) {
    if (utf16_to_utf8_lossless(s, out, room) < 0) out[0] = 0;
}

void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

// The stub: the host library in the installation folder.
void stub_path(char* out, size_t room) {
    char folder[PATH_BYTES] = "";
    if (const char16_t* f = config_value(u"TAVREL")) narrow(f, folder, sizeof folder);
    snprintf(out, room, "%s/%s", folder, BOUND_STUB_NAME);
}

// Copies the stub, without a payload of its own, over the target: 0 or the
// system error code.
int copy_stub(const char* stub, const char* target) {
    int src = open(stub, O_RDONLY | O_CLOEXEC);
    if (src < 0) return errno;
    struct stat st;
    if (fstat(src, &st) != 0) {
        int e = errno;
        close(src);
        return e;
    }
    file_replacement out;
    if (file_replace_begin(&out, target, false) != 0) {
        close(src);
        return errno ? errno : ENOENT;
    }
    uint64_t length = bound_payload_start(src, uint64_t(st.st_size));
    static uint8_t buffer[1 << 16];
    int error = 0;
    for (uint64_t done = 0; done < length && !error;) {
        size_t k = length - done < sizeof buffer ? size_t(length - done) : sizeof buffer;
        ssize_t got = pread(src, buffer, k, off_t(done));
        if (got <= 0) error = got < 0 ? errno : EIO;
        for (ssize_t put = 0; !error && put < got;) {
            ssize_t w = write(out.fd, buffer + put, size_t(got - put));
            if (w <= 0) error = w < 0 ? errno : EIO;
            else put += w;
        }
        done += uint64_t(got > 0 ? got : 0);
    }
    close(src);
    if (!error && fchmod(out.fd, 0755) != 0) error = errno;
    if (error) {
        file_replace_abandon(&out);
        return error;
    }
    if (file_replace_commit(&out) != 0) return errno ? errno : EIO;
    return 0;
}

// The copy registers itself: loaded in a process of its own, since it
// carries an interpreter of its own, and asked through its export.
bool register_copy(const char* target) {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, 0), dup2(null_fd, 1), dup2(null_fd, 2);
        }
        void* lib = dlopen(target, RTLD_NOW | RTLD_LOCAL);
        if (!lib) _exit(2);
        auto reg = reinterpret_cast<bound_register_fn>(dlsym(lib, BOUND_REGISTER_EXPORT));
        if (!reg) _exit(3);
        _exit(reg(0) == 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int insert_type_library(bound_item_data* item) {
    char16_t file[256];
    type_library_file_name(file, 256);
    char path[1024];
    narrow(file, path, sizeof path);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) return 0;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return 0;
    }
    // the open descriptor keeps the bytes until the update is written
    unlink(path);
    *item = {BOUND_TYPE_LIBRARY, nullptr, uint64_t(st.st_size), fd};
    return 1;
}

int activex_toolbox_bitmap_object(int k) {
    constexpr int PID_TOOLBOX_BITMAP = 327, GC_BITMAP = 25;
    if (gui_class_of(k) != GC_ACTIVEXCONTROL || ole_server_is_instance(k)) return 0;
    word v = gui_other_value(k, PID_TOOLBOX_BITMAP);
    if (!is_pocket_word(v) || (gui_is_text(v) && !pocket_element_count(as_pocket(v)))) return 0;
    int b = gui_object_of_value(v);
    return b && gui_class_of(b) == GC_BITMAP && image_object_dib(b) ? b : 0;
}

int insert_toolbox_bitmaps(bound_item_data* items, int room, uint8_t* classes) {
    int count = 0;
    int limit = is_pocket_word(root_slot(RS_GUI_OBJECTS)) ? gui_object_limit() : 0;
    for (int k = 1; k < limit && count + 1 < room; k++) {
        int b = activex_toolbox_bitmap_object(k);
        if (!b) continue;
        HGLOBAL dib = image_object_dib(b);
        // the object keeps its picture until the payload is written
        const void* bytes = GlobalLock(dib);
        size_t length = GlobalSize(dib);
        if (bytes) GlobalUnlock(dib);
        server_object* so = ole_server_object(k);
        if (!bytes || !length || !so) continue;
        // the copy registers each control with the number its class has here
        memcpy(classes + 16 * count, &so->clsid, 16);
        items[count] = {uint32_t(BOUND_BITMAP_FIRST + count), bytes, uint64_t(length), -1};
        count++;
    }
    if (count) {
        items[count] = {BOUND_TOOLBOX_CLASSES, classes, uint64_t(16) * uint64_t(count), -1};
        return count + 1;
    }
    return 0;
}

int bind_com_library(const bind_com_request* r) {
    const bool ocx = r->kind == KIND_OCX;
    char target[PATH_BYTES], stub[PATH_BYTES], workspace[PATH_BYTES];
    narrow(r->target, target, sizeof target);
    narrow(r->workspace, workspace, sizeof workspace);
    // the library's description, nothing registered
    register_servers(false, r->target);
    stub_path(stub, sizeof stub);
    if (int e = target[0] ? copy_stub(stub, target) : ENOENT) {
        status_printf_error("Could not copy stub dll from %s to %s (Error %i).", stub, target, e);
        return 0;
    }
    // The resource update: each step runs only after all before it succeeded.
    const char* step = nullptr;
    // the fixed items, then one bitmap at most for each object
    int limit = is_pocket_word(root_slot(RS_GUI_OBJECTS)) ? gui_object_limit() : 0;
    int room = 9 + limit;
    auto* items = static_cast<bound_item_data*>(calloc(size_t(room), sizeof(bound_item_data)));
    auto* classes = static_cast<uint8_t*>(calloc(size_t(limit) + 1, 16));
    if (!items || !classes) {
        free(items);
        free(classes);
        status_printf_error("Could not modify stub dll (Error: failed to %s).", "open file");
        return 0;
    }
    int count = 0;
    int ws_fd = -1;
    uint8_t engine[4], unicode[4], flags[4];
    int out = open(target, O_WRONLY | O_CLOEXEC);
    if (out < 0) step = "open file";
    if (!step) {
        // the engine is the stub itself: a shared object, whose build number this platform does not keep
        uint8_t magic[4] = {};
        int fd = open(target, O_RDONLY | O_CLOEXEC);
        if (fd < 0 || pread(fd, magic, 4, 0) != 4 || memcmp(magic, "\x7f" "ELF", 4) != 0) step = "load runtime engine";
        if (fd >= 0) close(fd);
        put_le32(engine, 0);
    }
    if (!step) {
        struct stat st;
        ws_fd = open(workspace, O_RDONLY | O_CLOEXEC);
        if (ws_fd < 0 || fstat(ws_fd, &st) != 0) step = "insert workspace";
        else items[count++] = {BOUND_WORKSPACE, nullptr, uint64_t(st.st_size), ws_fd};
    }
    if (!step && r->version_length) items[count++] = {BOUND_VERSION_INFO, r->version, r->version_length, -1};
    int tlb_fd = -1;
    if (!step) {
        if (insert_type_library(&items[count])) tlb_fd = items[count++].fd;
        else step = "insert type library";
    }
    // the bitmap step never fails
    if (!step) count += insert_toolbox_bitmaps(items + count, room - 8, classes);
    if (!step) {
        put_le32(unicode, r->unicode_value);
        put_le32(flags, r->flags);
        items[count++] = {BOUND_ENGINE_VERSION, engine, 4, -1};
        items[count++] = {BOUND_UNICODE_FLAGS, unicode, 4, -1};
        items[count++] = {BOUND_HOST_FLAGS, flags, 4, -1};
    }
    // what was inserted before a failed step is written all the same
    if (out >= 0 && !bound_payload_append(out, items, count) && !step) step = "write file";
    if (out >= 0 && close(out) != 0 && !step) step = "write file";
    if (ws_fd >= 0) close(ws_fd);
    if (tlb_fd >= 0) close(tlb_fd);
    free(items);
    free(classes);
    if (step) {
        status_printf_error("Could not modify stub dll (Error: failed to %s).", step);
        return 0;
    }
    busy_cursor_raise();
    struct stat st;
    mode_t mode = stat(target, &st) == 0 ? st.st_mode & 07777 : 0755;
    chmod(target, mode & ~mode_t(0222));
    status_write(ocx ? u"Registering OCX Control..." : u"Registering In Process Server...", STATUS_INFO);
    bool registered = register_copy(target);
    if (registered) status_write(ocx ? u"Registered OCX Control" : u"Registered In Process Server", STATUS_INFO);
    else status_write(ocx ? u"Could not register OCX Control" : u"Could not register In Process Server", STATUS_ERROR);
    busy_cursor_lower();
    chmod(target, mode);
    return registered ? 1 : 0;
}

int bind_out_of_process(const bind_com_request* r) {
    bool ok = !server_progids_clash();
    if (ok) unregister_servers();
    ok = ok && register_servers(true, r->server_text);
    show_message_box(0, ok ? u"Out of Process server registered successfully." : u"Could not register Out of Process server",
                     u"Tavrel APL", ok ? MB_OK | MB_ICONASTERISK : MB_OK | MB_ICONHAND, IDOK);
    return -1;
}

namespace {
int bind_com_target(const bind_com_request* r) {
    return r->kind == 4 ? bind_out_of_process(r) : bind_com_library(r);
}
}  // namespace

void bound_library_install() { bind_com_builder = bind_com_target; }
