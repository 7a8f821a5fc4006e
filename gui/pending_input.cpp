// Window messages let through in the middle of long work (a display between
// its lines): a cheap test when none is queued, and the argument registers
// kept across the ones that run.
#include "pending_input.h"
#include "display.h"
#include "si.h"
#include "../platform/windows/winapi.h"

namespace {

// Registers 1 to 10: the arguments, the result, and a display's array and node.
constexpr int KEPT_FIRST = 1, KEPT_COUNT = 10;
unsigned kept_message = 0;

void pump_pending_input() {
    if (!message_queue_waiting()) return;
    push_registers_frame(KEPT_FIRST, KEPT_COUNT);
    message_queue_pump_keeping(kept_message);
    pop_registers_frame(KEPT_FIRST, KEPT_COUNT);
}

}  // namespace

void pending_input_keep(unsigned msg) { kept_message = msg; }

void pending_input_install() { pump_pending_input_hook = pump_pending_input; }
