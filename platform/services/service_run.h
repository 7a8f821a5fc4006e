// Running the program as a service of the manager stand-in: the install,
// remove and run switches, the service thread, and the status record the
// workspace reads and sets.
#pragma once
#include <cstdint>

#include "scm.h"

// The control message the service thread sends to the interpreter's
// notification window: wParam the control code (-1 when the service has just
// started), lParam the status record.
constexpr unsigned SERVICE_NOTIFY_MESSAGE = 2263;

// Acts on APL_ServiceInstall, APL_ServiceUninstall and APL_ServiceRun: 1 when
// the program goes on starting, 0 when it ends (with *exit_code).
int service_command(int* exit_code);
// The status record (type, state, controls accepted, exit code, service exit
// code, check point, wait hint) as seven 32-bit words: copied out, or its
// leading count words set.
void service_status_copy(int32_t out[7]);
void service_status_store(const int32_t* values, int count);
// Reports the status to the manager when running as a service: 0, or the
// error code of the failed report (told to the user and the event log).
int service_state_report();
// Running as a service that has not reported itself stopped: control
// requests can still come.
bool service_running();
// The service name given to the switch, empty when there is none.
const char16_t* service_name_given();
// Tells the user and the event log: information, or an error whose box a
// remembered "IgnoreServiceError" answer suppresses.
void service_status_message(const char* text);
void service_error_message(const char* text);
