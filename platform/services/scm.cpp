// The service manager stand-in: "<name>.service" holds an installed
// service's settings, "<name>.status" the last status it reported, and the
// named pipe "<name>.control" carries control codes (decimal, one a line) to
// the running service's dispatcher.
#include "scm.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "startup.h"

namespace {

constexpr size_t NAME_MAX_UNITS = 256;   // the manager's longest service name

thread_local uint32_t last_error = 0;

struct handle_rec {
    bool manager;
    std::u16string name;
};
// The dispatcher's thread may still report a status while the process ends
// (a ⎕OFF in the callback of a stop): what it reads is never destroyed.
std::mutex handles_lock;
std::vector<handle_rec*>& handles = *new std::vector<handle_rec*>;   // a handle is its index plus HANDLE_BASE; closed slots are null
constexpr uintptr_t HANDLE_BASE = 0x100;

// The running dispatcher of this process (one at most).
std::mutex dispatcher_lock;
std::u16string& running_name = *new std::u16string;
LPHANDLER_FUNCTION running_handler = nullptr;
int stop_fd = -1;

int fail(uint32_t code) {
    last_error = code;
    return 0;
}

std::string utf8(const std::u16string& s) { return service_text_utf8(s.c_str()); }

// A name that can only stand for one file of the folder.
bool valid_name(const char16_t* name) {
    if (!name || !*name) return false;
    size_t n = 0;
    for (const char16_t* p = name; *p; p++, n++)
        if (*p < 0x20 || *p == u'/' || *p == u'\\' || n >= NAME_MAX_UNITS) return false;
    return !(name[0] == u'.' && (!name[1] || (name[1] == u'.' && !name[2])));
}

std::string path_of(const std::u16string& name, const char* suffix) {
    return services_folder() + "/" + utf8(name) + suffix;
}

bool make_folder() {
    std::string f = services_folder();
    for (size_t at = 1; at <= f.size(); at++)
        if (at == f.size() || f[at] == '/') {
            std::string part = f.substr(0, at);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    return true;
}

// Written whole or not at all: a reader never sees half a file.
bool write_file(const std::string& path, const std::string& text) {
    std::string temp = path + ".new";
    FILE* f = fopen(temp.c_str(), "w");
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = fclose(f) == 0 && ok;
    if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

handle_rec* handle_of(SC_HANDLE h) {
    std::lock_guard<std::mutex> hold(handles_lock);
    if (h < HANDLE_BASE || h - HANDLE_BASE >= handles.size()) return nullptr;
    return handles[h - HANDLE_BASE];
}

SC_HANDLE new_handle(bool manager, const std::u16string& name) {
    std::lock_guard<std::mutex> hold(handles_lock);
    handles.push_back(new handle_rec{manager, name});
    return HANDLE_BASE + handles.size() - 1;
}

bool installed(const std::u16string& name) {
    struct stat st;
    return stat(path_of(name, ".service").c_str(), &st) == 0;
}

}  // namespace

std::string services_folder() {
    if (const char* d = getenv("TAVREL_SERVICES_DIR"); d && *d == '/') return d;
    if (const char* x = getenv("XDG_CONFIG_HOME"); x && *x == '/') return std::string(x) + "/tavrel/services";
    const char* home = getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config/tavrel/services";
}

uint32_t service_last_error() { return last_error; }

std::string service_text_utf8(const char16_t* s) {
    std::string out(u16_length(s) * 4 + 1, '\0');
    long n = utf16_to_utf8_lossless(s, out.data(), out.size());
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

std::u16string service_text_utf16(const std::string& s) {
    std::u16string out(s.size() + 1, u'\0');
    out.resize(utf8_to_utf16_lossless(s.data(), s.size(), out.data(), out.size()));
    return out;
}

SC_HANDLE OpenSCManagerW(const char16_t*, const char16_t*, uint32_t) {
    if (!make_folder()) return fail(ERROR_ACCESS_DENIED_STATE);
    if (access(services_folder().c_str(), R_OK | W_OK | X_OK) != 0) return fail(ERROR_ACCESS_DENIED_STATE);
    return new_handle(true, u"");
}

SC_HANDLE CreateServiceW(SC_HANDLE manager, const char16_t* name, const char16_t* display_name, uint32_t,
                         uint32_t service_type, uint32_t start_type, uint32_t error_control,
                         const char16_t* binary_path, const char16_t*, uint32_t*, const char16_t*, const char16_t*,
                         const char16_t*) {
    handle_rec* m = handle_of(manager);
    if (!m || !m->manager) return fail(ERROR_INVALID_HANDLE_STATE);
    if (!valid_name(name)) return fail(ERROR_INVALID_SERVICE_NAME);
    if (installed(name)) return fail(ERROR_SERVICE_EXISTS);
    std::ostringstream text;
    text << "DisplayName=" << utf8(display_name ? display_name : name) << "\n"
         << "ImagePath=" << utf8(binary_path ? binary_path : u"") << "\n"
         << "Type=" << service_type << "\nStart=" << start_type << "\nErrorControl=" << error_control << "\n";
    if (!write_file(path_of(name, ".service"), text.str())) return fail(ERROR_ACCESS_DENIED_STATE);
    return new_handle(false, name);
}

SC_HANDLE OpenServiceW(SC_HANDLE manager, const char16_t* name, uint32_t) {
    handle_rec* m = handle_of(manager);
    if (!m || !m->manager) return fail(ERROR_INVALID_HANDLE_STATE);
    if (!valid_name(name)) return fail(ERROR_INVALID_SERVICE_NAME);
    if (!installed(name)) return fail(ERROR_SERVICE_DOES_NOT_EXIST);
    return new_handle(false, name);
}

int DeleteService(SC_HANDLE service) {
    handle_rec* s = handle_of(service);
    if (!s || s->manager) return fail(ERROR_INVALID_HANDLE_STATE);
    if (unlink(path_of(s->name, ".service").c_str()) != 0) return fail(ERROR_SERVICE_DOES_NOT_EXIST);
    unlink(path_of(s->name, ".status").c_str());
    return 1;
}

int CloseServiceHandle(SC_HANDLE handle) {
    std::lock_guard<std::mutex> hold(handles_lock);
    if (handle < HANDLE_BASE || handle - HANDLE_BASE >= handles.size() || !handles[handle - HANDLE_BASE])
        return fail(ERROR_INVALID_HANDLE_STATE);
    delete handles[handle - HANDLE_BASE];
    handles[handle - HANDLE_BASE] = nullptr;
    return 1;
}

bool service_status_read(const std::u16string& name, SERVICE_STATUS* out) {
    FILE* f = fopen(path_of(name, ".status").c_str(), "r");
    if (!f) return false;
    uint32_t* w = &out->dwServiceType;
    bool ok = true;
    for (int i = 0; i < 7 && ok; i++) ok = fscanf(f, "%u", &w[i]) == 1;
    fclose(f);
    return ok;
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerW(const char16_t* name, LPHANDLER_FUNCTION handler) {
    std::lock_guard<std::mutex> hold(dispatcher_lock);
    if (!name || running_name != name) return fail(ERROR_SERVICE_DOES_NOT_EXIST);
    running_handler = handler;
    return new_handle(false, name);
}

int SetServiceStatus(SERVICE_STATUS_HANDLE handle, const SERVICE_STATUS* status) {
    handle_rec* s = handle_of(handle);
    if (!s || s->manager || !status) return fail(ERROR_INVALID_HANDLE_STATE);
    const uint32_t* w = &status->dwServiceType;
    std::ostringstream text;
    for (int i = 0; i < 7; i++) text << w[i] << (i < 6 ? " " : "\n");
    if (!write_file(path_of(s->name, ".status"), text.str())) return fail(ERROR_ACCESS_DENIED_STATE);
    if (status->dwCurrentState == SERVICE_STOPPED) {
        std::lock_guard<std::mutex> hold(dispatcher_lock);
        if (stop_fd >= 0 && running_name == s->name) {
            // a stopped service takes no more controls, even if its process ends now
            unlink(path_of(s->name, ".control").c_str());
            uint64_t one = 1;
            if (write(stop_fd, &one, sizeof one) < 0) return fail(uint32_t(errno));
        }
    }
    return 1;
}

int StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* table) {
    if (!table || !table[0].lpServiceName || !table[0].lpServiceProc) return fail(ERROR_INVALID_SERVICE_NAME);
    std::u16string name = table[0].lpServiceName;
    // only a service the manager knows can connect to it
    if (!valid_name(name.c_str()) || !installed(name)) return fail(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
    std::string pipe = path_of(name, ".control");
    int fd, stop;
    {
        std::lock_guard<std::mutex> hold(dispatcher_lock);
        if (!running_name.empty()) return fail(ERROR_SERVICE_ALREADY_RUNNING);
        unlink(pipe.c_str());
        if (mkfifo(pipe.c_str(), 0600) != 0) return fail(uint32_t(errno));
        // opened for writing too, so the pipe never reads as ended between senders
        fd = open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            unlink(pipe.c_str());
            return fail(uint32_t(errno));
        }
        stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stop < 0) {
            close(fd);
            unlink(pipe.c_str());
            return fail(uint32_t(errno));
        }
        running_name = name;
        stop_fd = stop;
    }
    static char16_t* argv[2];
    static std::u16string argv0;
    argv0 = name;
    argv[0] = argv0.data();
    LPSERVICE_MAIN_FUNCTIONW main_fn = table[0].lpServiceProc;
    std::thread service_main([main_fn] { main_fn(1, argv); });
    std::string pending;
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[1].revents) break;
        char buffer[256];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) continue;
        pending.append(buffer, size_t(n));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            char* stop_at;
            unsigned long code = strtoul(line.c_str(), &stop_at, 10);
            if (stop_at == line.c_str() || code > 0xFFFFFFFFul) continue;
            LPHANDLER_FUNCTION h;
            {
                std::lock_guard<std::mutex> hold(dispatcher_lock);
                h = running_handler;
            }
            if (h) h(uint32_t(code));
        }
    }
    service_main.join();
    std::lock_guard<std::mutex> hold(dispatcher_lock);
    close(fd);
    close(stop);
    unlink(pipe.c_str());
    running_name.clear();
    running_handler = nullptr;
    stop_fd = -1;
    return 1;
}

int ControlService(SC_HANDLE service, uint32_t control, SERVICE_STATUS* status) {
    handle_rec* s = handle_of(service);
    if (!s || s->manager) return fail(ERROR_INVALID_HANDLE_STATE);
    int fd = open(path_of(s->name, ".control").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(ERROR_SERVICE_NOT_ACTIVE);
    char line[16];
    int n = snprintf(line, sizeof line, "%u\n", control);
    bool ok = write(fd, line, size_t(n)) == n;
    close(fd);
    if (!ok) return fail(ERROR_SERVICE_NOT_ACTIVE);
    if (status && !service_status_read(s->name, status)) memset(status, 0, sizeof *status);
    return 1;
}

int QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status) {
    handle_rec* s = handle_of(service);
    if (!s || s->manager || !status) return fail(ERROR_INVALID_HANDLE_STATE);
    if (!service_status_read(s->name, status)) return fail(ERROR_SERVICE_NOT_ACTIVE);
    return 1;
}
