// Status codes of load, save, copy and the workspace commands (-471 to -513):
// the text the session shows for each; the ⎕DMX message is message -code.
#pragma once
#include <cstdint>

constexpr int WS_STATUS_FIRST = -471, WS_STATUS_LAST = -513;
enum workspace_status : int {
    WS_THREADS_RUNNING = -477,
    WS_MAPPED_FILES = -478,
    WS_EXTERNAL_WS = -483,
    WS_EXTERNALISED = -512,
    WS_FILE_EXISTS = -484,
    WS_NOT_WS_OR_SESSION = -485,
    WS_CANNOT_CREATE = -486,
    WS_OPEN_FILE_LIMIT = -487,
    WS_WRITE_FAILED = -488,
    WS_NOT_FOUND = -489,
    WS_NOT_A_WS = -490,
    WS_TOO_LARGE = -491,
    WS_INSUFFICIENT = -493,
    WS_LATER_VERSION = -494,
    WS_OTHER_EDITION = -495,
    WS_LOAD_FAILED = -508,
    WS_NAME_NOT_FOUND = -509,
    WS_NAME_NOT_COPIED = -510,
    WS_TOO_OLD = -511,
};
extern const char16_t* const workspace_status_texts[43];
// The session text of a code, or nullptr outside -471 to -513.
const char16_t* workspace_status_text(int code);
// The ⎕DMX message number of a code.
inline int32_t workspace_status_message(int code) { return -code; }
