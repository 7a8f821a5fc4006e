// The service manager stand-in: installed services and their reported status
// kept as files in one folder, and each running service's control requests
// taken from a named pipe there. The calls keep the system's names, codes and
// status words so the service code reads as usual.
#pragma once
#include <cstdint>
#include <string>

typedef uintptr_t SC_HANDLE;
typedef uintptr_t SERVICE_STATUS_HANDLE;

struct SERVICE_STATUS {
    uint32_t dwServiceType, dwCurrentState, dwControlsAccepted, dwWin32ExitCode, dwServiceSpecificExitCode,
        dwCheckPoint, dwWaitHint;
};

constexpr uint32_t SERVICE_WIN32_OWN_PROCESS = 0x10, SERVICE_WIN32 = 0x30;
constexpr uint32_t SERVICE_AUTO_START = 2, SERVICE_DEMAND_START = 3, SERVICE_ERROR_NORMAL = 1;
constexpr uint32_t SERVICE_STOPPED = 1, SERVICE_START_PENDING = 2, SERVICE_STOP_PENDING = 3, SERVICE_RUNNING = 4,
                   SERVICE_CONTINUE_PENDING = 5, SERVICE_PAUSE_PENDING = 6, SERVICE_PAUSED = 7;
constexpr uint32_t SERVICE_CONTROL_STOP = 1, SERVICE_CONTROL_PAUSE = 2, SERVICE_CONTROL_CONTINUE = 3,
                   SERVICE_CONTROL_INTERROGATE = 4, SERVICE_CONTROL_SHUTDOWN = 5;
constexpr uint32_t SERVICE_ACCEPT_STOP = 1, SERVICE_ACCEPT_PAUSE_CONTINUE = 2, SERVICE_ACCEPT_SHUTDOWN = 4;
constexpr uint32_t SC_MANAGER_ALL_ACCESS = 0xF003F, SC_MANAGER_CREATE_SERVICE = 0x2, SERVICE_ALL_ACCESS = 0xF01FF;
constexpr uint32_t ERROR_SERVICE_ALREADY_RUNNING = 1056, ERROR_SERVICE_DOES_NOT_EXIST = 1060,
                   ERROR_SERVICE_NOT_ACTIVE = 1062, ERROR_FAILED_SERVICE_CONTROLLER_CONNECT = 1063,
                   ERROR_SERVICE_EXISTS = 1073, ERROR_INVALID_SERVICE_NAME = 123, ERROR_INVALID_HANDLE_STATE = 6,
                   ERROR_NOT_ENOUGH_MEMORY_STATE = 8, ERROR_ACCESS_DENIED_STATE = 5;

typedef void (*LPSERVICE_MAIN_FUNCTIONW)(uint32_t argc, char16_t** argv);
typedef void (*LPHANDLER_FUNCTION)(uint32_t control);
struct SERVICE_TABLE_ENTRYW {
    const char16_t* lpServiceName;
    LPSERVICE_MAIN_FUNCTIONW lpServiceProc;
};

// 0 on failure, with the reason in service_last_error().
SC_HANDLE OpenSCManagerW(const char16_t* machine, const char16_t* database, uint32_t access);
SC_HANDLE CreateServiceW(SC_HANDLE manager, const char16_t* name, const char16_t* display_name, uint32_t access,
                         uint32_t service_type, uint32_t start_type, uint32_t error_control,
                         const char16_t* binary_path, const char16_t* load_order_group, uint32_t* tag_id,
                         const char16_t* dependencies, const char16_t* account, const char16_t* password);
SC_HANDLE OpenServiceW(SC_HANDLE manager, const char16_t* name, uint32_t access);
int DeleteService(SC_HANDLE service);
int CloseServiceHandle(SC_HANDLE handle);
// Runs on the calling thread until the service reports itself stopped: the
// service main runs on a thread of its own, control requests reach the
// handler on this one.
int StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* table);
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerW(const char16_t* name, LPHANDLER_FUNCTION handler);
int SetServiceStatus(SERVICE_STATUS_HANDLE handle, const SERVICE_STATUS* status);
// Sends a control to the running service; *status is its last reported one.
int ControlService(SC_HANDLE service, uint32_t control, SERVICE_STATUS* status);
int QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status);
// The error code of the calling thread's last failed call.
uint32_t service_last_error();
// Texts between the program's UTF-16 and the files' UTF-8, without loss.
std::string service_text_utf8(const char16_t* s);
std::u16string service_text_utf16(const std::string& s);

// ---- for tests and tools ----
// The folder of the manager's files: TAVREL_SERVICES_DIR, else "services" in
// the user's configuration folder.
std::string services_folder();
struct service_config {
    std::u16string display_name, binary_path;
    uint32_t service_type = 0, start_type = 0, error_control = 0;
};
bool service_status_read(const std::u16string& name, SERVICE_STATUS* out);
