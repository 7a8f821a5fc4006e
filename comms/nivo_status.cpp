// The Status lines a remote development client sees: each line written while
// a client is attached goes to it as a StatusOutput message.
#include "nivo.h"
#include "status.h"

namespace {

void status_to_client(const char16_t* text, uint32_t channel) {
    if (!nivo_is_connected()) return;
    uint64_t n = 0;
    while (text[n]) n++;
    nivo_arg t{"text", NA_TEXT16, n, reinterpret_cast<uint64_t>(text), 0};
    nivo_arg f{"flags", NA_INT, uint64_t(channel), 0, 0};
    nivo_send("StatusOutput", &t, &f);
}

}  // namespace

void nivo_status_install() { status_remote_hook = status_to_client; }
