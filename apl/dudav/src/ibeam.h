// The I-beam dispatcher: the derived function of N⌶ reaches service N of the
// interpreter. It owns the number table, the checks and the inline services;
// the other services are installed here by the subsystems that provide them.
#pragma once
#include <cstdint>
#include "pocket.h"

// Runs the I-beam whose number is the operand of the derived function held in
// PFUNCTION, on Larg (absent when monadic) and Rarg; the result, if any, is
// left in Rslt. PFUNCTION, Larg and Rarg are released.
void ibeam_dispatch();

// A service works on the registers as the dispatcher leaves them.
using ibeam_service = void (*)();
// Installs the service of a number of the table; 0 when the table has no
// such number (or it is withdrawn, unsupported or served inline).
int ibeam_install(uint32_t number, ibeam_service service);

// The value of a simple numeric singleton as a 32-bit integer (DOMAIN ERROR
// with the message otherwise), and the first element of Rarg as an integer
// (dflt when it has none).
int32_t ibeam_scalar_int(word v, uint32_t message_id);
int32_t ibeam_first_int(int32_t dflt);
// Installs the services this subsystem provides itself (settings, platform
// facts, turnaround, hashed arrays, dumps, cross reference, tokenising, runs
// by name); the dispatcher calls it once.
void ibeam_own_services_install();
// The service installed for a number, or nullptr.
ibeam_service ibeam_installed(uint32_t number);

// An integer scalar when n fits 31 bits, else a squeezed float scalar of n.
pocket* unsigned_to_scalar(uint64_t n);

// Services of neighbouring subsystems; each stays empty until its owner
// installs it. An empty operand hook takes PFUNCTION itself as the operand.
extern word (*ibeam_operand_hook)(word derived_function);
extern void (*ibeamx_dispatch_hook)(int32_t number);         // numbers 9000-9999
void ibeamx_dispatch(int32_t number);                        // the hook's default
extern void (*ibeam_catenate_hook)();                        // Larg,Rarg -> Rslt

// Cells the inline services read and set; their subsystems own the meaning.
extern uint8_t defined_operator_monadic_call;   // the derived operator entered last had no left argument
extern uint32_t visual_style_mode;              // 0-2
extern uint32_t screen_scale[2];                // percent, both words alike
extern uint32_t screen_scaled;                  // 1 when the scale is not 100
extern uint8_t remote_connected;                // the remote development link is up
extern uint32_t session_switch_word;            // 2328: read by the session window
// 2401: the GUI installs the swap of its root object's word; until then a
// stand-in word of our own reads and sets.
extern uint32_t (*root_object_word_swap_hook)(uint32_t value);
// 2031 with 0 and 5: the GUI's event and property tables, into Rslt.
extern void (*gui_tables_ibeam_hook)(int selector);

// The values I-beam 2041 sets for COM's empty (1) and unsupported (2)
// values: the array, not counted, or null when none is set.
pocket* variant_substitute(int k);
