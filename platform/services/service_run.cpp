// The service switches and the service thread. The thread never touches the
// workspace: every control reaches the interpreter thread as a message sent
// to its notification window, and the status record is read while the
// thread waits for the answer.
#include "service_run.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "config.h"
#include "eventlog.h"
#include "startup.h"
#include "util.h"
#include "../dialogs/questions.h"
#include "../windows/winapi.h"

namespace {

constexpr size_t SERVICE_NAME_MAX = 501;          // characters of a service name
constexpr size_t SERVICE_THREAD_STACK = 64 * 1024; // tuned: the dispatcher's thread needs little
constexpr int FIRST_NOTICE_POLL_MS = 10;           // tuned: how often the start-up serves the first notice

char16_t service_name[SERVICE_NAME_MAX + 1];
const char* service_action = "";
std::mutex status_lock;
SERVICE_STATUS status = {SERVICE_WIN32, SERVICE_STOPPED, SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE |
                         SERVICE_ACCEPT_SHUTDOWN, 0, 0, 0, 0};
std::atomic<SERVICE_STATUS_HANDLE> status_handle{0};
HWND interpreter_window = 0;
std::atomic<bool> first_notice_done{true};
int first_notice_fd = -1;

std::string utf8(const char16_t* s) { return service_text_utf8(s); }
std::u16string utf16(const std::string& s) { return service_text_utf16(s); }

void say_failure(const char* call, uint32_t code) {
    char text[2048];
    snprintf(text, sizeof text, "Service %s %s failed: (%s failed, error code = %u)", utf8(service_name).c_str(),
             service_action, call, code);
    service_error_message(text);
}

void first_notice_finished() {
    first_notice_done = true;
    if (first_notice_fd >= 0) {
        uint64_t one = 1;
        if (write(first_notice_fd, &one, sizeof one) < 0) return;
    }
}

// Sends a control to the interpreter and reports the status it leaves.
void notify_interpreter(int32_t control) {
    SendMessageW(interpreter_window, SERVICE_NOTIFY_MESSAGE, WPARAM(intptr_t(control)), LPARAM(&status));
    if (control == -1) first_notice_finished();
    if (service_state_report()) return;
}

void control_handler(uint32_t control) {
    {
        std::lock_guard<std::mutex> hold(status_lock);
        switch (control) {
            case SERVICE_CONTROL_STOP:
            case SERVICE_CONTROL_SHUTDOWN: status.dwCurrentState = SERVICE_STOP_PENDING; break;
            case SERVICE_CONTROL_PAUSE: status.dwCurrentState = SERVICE_PAUSE_PENDING; break;
            case SERVICE_CONTROL_CONTINUE: status.dwCurrentState = SERVICE_CONTINUE_PENDING; break;
            default: break;
        }
    }
    notify_interpreter(int32_t(control));
}

void service_main(uint32_t, char16_t**) {
    {
        std::lock_guard<std::mutex> hold(status_lock);
        status = {SERVICE_WIN32, SERVICE_START_PENDING,
                  SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE | SERVICE_ACCEPT_SHUTDOWN, 0, 0, 0, 0};
    }
    SERVICE_STATUS_HANDLE h = RegisterServiceCtrlHandlerW(service_name, control_handler);
    if (!h) {
        say_failure("RegisterServiceCtrlHandler", service_last_error());
        first_notice_finished();
        return;
    }
    status_handle = h;
    {
        std::lock_guard<std::mutex> hold(status_lock);
        status.dwCurrentState = SERVICE_RUNNING;
    }
    notify_interpreter(-1);
}

void* service_thread(void*) {
    static const SERVICE_TABLE_ENTRYW table[2] = {{service_name, service_main}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherW(table)) say_failure("StartServiceCtrlDispatcher", service_last_error());
    first_notice_finished();
    return nullptr;
}

// Before the workspace's latent expression: the service's first notice is
// served, so that its event waits in the queue when ⎕LX starts.
void serve_first_notice() {
    while (!first_notice_done && !interrupt_requested) {
        MSG m;
        PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE);
        if (first_notice_done) break;
        pollfd p = {first_notice_fd, POLLIN, 0};
        poll(&p, 1, FIRST_NOTICE_POLL_MS);
    }
}

// The program and the command line as the manager starts it: the install
// switch becomes the run switch in place, and the program is told it runs as
// a service.
std::u16string installed_command_line() {
    char program[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    program[n > 0 ? n : 0] = 0;
    std::u16string line = u"\"" + utf16(program) + u"\"";
    std::u16string given = command_line_copy ? command_line_copy : u"";
    size_t at = given.find(u"APL_ServiceInstall");
    if (at != std::u16string::npos) given.replace(at, 18, u"    APL_ServiceRun");
    return line + given + u" RunAsService=1";
}

bool take_name(const char16_t* switch_name) {
    const char16_t* v = config_value(switch_name);
    if (!v || !*v) return false;
    size_t n = 0;
    while (v[n] && n < SERVICE_NAME_MAX) service_name[n] = v[n], n++;
    service_name[n] = 0;
    return true;
}

int install() {
    service_action = "installation";
    SC_HANDLE m = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
    if (!m) return say_failure("OpenSCManager", service_last_error()), 1;
    std::u16string path = installed_command_line();
    SC_HANDLE s = CreateServiceW(m, service_name, service_name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                 SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, path.c_str(), nullptr, nullptr,
                                 nullptr, nullptr, nullptr);
    if (!s) {
        say_failure("CreateService", service_last_error());
        CloseServiceHandle(m);
        return 1;
    }
    CloseServiceHandle(s);
    CloseServiceHandle(m);
    char text[1200];
    snprintf(text, sizeof text, "Service %s successfully installed\n", utf8(service_name).c_str());
    service_status_message(text);
    return 0;
}

int uninstall() {
    service_action = "removal";
    SC_HANDLE m = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!m) return say_failure("OpenSCManager", service_last_error()), 1;
    SC_HANDLE s = OpenServiceW(m, service_name, SERVICE_ALL_ACCESS);
    if (!s) {
        say_failure("OpenService", service_last_error());
        CloseServiceHandle(m);
        return 1;
    }
    int ok = DeleteService(s);
    uint32_t code = service_last_error();
    CloseServiceHandle(s);
    CloseServiceHandle(m);
    if (!ok) return say_failure("DeleteService", code), 1;
    char text[1200];
    snprintf(text, sizeof text, "Service %s successfully removed\n", utf8(service_name).c_str());
    service_status_message(text);
    return 0;
}

bool start_service_thread() {
    service_action = "execution";
    interpreter_window = notification_window();
    first_notice_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    first_notice_done = false;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, SERVICE_THREAD_STACK);
    pthread_t t;
    int e = pthread_create(&t, &attr, service_thread, nullptr);
    pthread_attr_destroy(&attr);
    if (e) {
        first_notice_done = true;
        say_failure("Service CreateThread", uint32_t(e));
        return false;
    }
    pthread_detach(t);
    latent_prelude_hook = serve_first_notice;
    return true;
}

}  // namespace

const char16_t* service_name_given() { return service_name; }

bool service_running() {
    if (!status_handle) return false;
    std::lock_guard<std::mutex> hold(status_lock);
    return status.dwCurrentState != SERVICE_STOPPED;
}

void service_status_copy(int32_t out[7]) {
    std::lock_guard<std::mutex> hold(status_lock);
    memcpy(out, &status.dwServiceType, 7 * sizeof(int32_t));
}

void service_status_store(const int32_t* values, int count) {
    std::lock_guard<std::mutex> hold(status_lock);
    memcpy(&status.dwServiceType, values, size_t(count < 7 ? count : 7) * sizeof(int32_t));
}

int service_state_report() {
    SERVICE_STATUS_HANDLE h = status_handle;
    if (!h) return 0;
    uint32_t code;
    {
        // held through the report: the last report made gives the latest status
        std::lock_guard<std::mutex> hold(status_lock);
        if (SetServiceStatus(h, &status)) return 0;
        code = service_last_error();
    }
    say_failure("SetServiceStatus", code);
    return int(code ? code : 1);
}

void service_status_message(const char* text) {
    event_log_write(EV_INFORMATION, text);
    std::u16string t = utf16(text);
    MessageBoxW(0, t.c_str(), u"Tavrel APL Service", MB_OK | MB_ICONASTERISK);
}

void service_error_message(const char* text) {
    event_log_write(EV_ERROR, text);
    if (read_int_setting_or_default(u"IgnoreServiceError", 1, 0)) return;
    std::u16string t = utf16(text);
    MessageBoxW(0, t.c_str(), u"Tavrel APL Service", MB_OK | MB_ICONASTERISK);
}

int service_command(int* exit_code) {
    *exit_code = 0;
    if (take_name(u"APL_ServiceInstall")) {
        *exit_code = install();
        return 0;
    }
    if (take_name(u"APL_ServiceUninstall")) {
        *exit_code = uninstall();
        return 0;
    }
    if (take_name(u"APL_ServiceRun")) {
        if (start_service_thread()) return 1;
        *exit_code = 1;
        return 0;
    }
    service_name[0] = 0;
    return 1;
}
