// The system-variable store: where each system variable lives, the checks
// every assignment passes, the CLEAR WS values, and fast readers of the values
// that primitives and the display consult.
#pragma once
#include <cstdint>
#include "decquad.h"
#include "pocket.h"
#include "root.h"

// Ids: the low byte of a system variable's value in the system-name table.
enum sysvar_id : int {
    SV_CT = 0, SV_DIV = 1, SV_IO = 2, SV_LX = 3, SV_PP = 4, SV_PW = 5, SV_RL = 6, SV_RTL = 7,
    SV_TRAP = 8, SV_SM = 9, SV_WSID = 10, SV_QUAD = 11, SV_QUOTE_QUAD = 12, SV_SE = 13,
    SV_UNNAMED = 14, SV_ML = 15, SV_PATH = 16, SV_WX = 17, SV_USING = 18, SV_AVU = 19,
    SV_TNAME = 20, SV_FR = 21, SV_DCT = 22, SV_DMX = 23,
};
constexpr int SYSVAR_IDS = 24;

// Item counts of the three homes.
constexpr int SYSVAR_BLOCK_ITEMS = 10;        // root slot 13 and word 6 of every namespace
constexpr int SESSION_HOLDER_ITEMS = 3;       // root slot 11: ⎕PW ⎕SE ⎕PATH
constexpr int WS_HOLDER_ITEMS = 9;            // root slot 12: ⎕LX, map, ⎕SM ⎕TRAP ⎕WSID ⎕FR ⎕DCT, two more

// The scratch register through which a check hands the validated value to
// the common store step (register slot 11: the compactor keeps it current).
constexpr int REG_NEW_VALUE = 11;
#define new_value_register (reg(REG_NEW_VALUE).pocket)

// Address of the value slot of id (a counted pocket word, possibly empty).
// Ids 11 and 12 (⎕ and ⍞) are SYNTAX ERROR. Never allocates. nullptr when the
// home is missing (a damaged or half-built workspace).
// The current namespace gets a system-variable block of its own (a copy when
// another namespace shares it) before an item of the block changes.
void sysvar_block_own();
// Where the block in force is held: the current namespace's word 6, or the
// running level's in an instance; nullptr without a current namespace.
word* sysvar_block_holder();
word* sysvar_slot(int id);
// As sysvar_slot, but nullptr instead of an error: for hooks and walkers.
word* sysvar_slot_quiet(int id);
// Localises system variable id as entry k of the localisation frame on top;
// every one keeps its value until assigned, except that a call's ⎕TRAP
// (per_call 1) starts cleared. ⎕TRAP saves ⎕DMX with the outer value. The
// two-argument form is ⎕SHADOW's (per_call 0).
void shadow_system_variable(uint64_t k, int id, int per_call);
void shadow_system_variable(uint64_t k, int id);
// The value a reader sees, not counted (⎕WSID may be a new vector of count 0).
word sysvar_value_by_id(int id);
// Assigns id from Rarg, or installs its CLEAR WS value when Rarg is empty.
// Rarg is left to the caller. Every check runs before the slot changes.
void sysvar_assign(int id);
// Stores the counted value v in id's slot unchecked: a value the system
// itself made, such as a copied ⎕RL record (the generator's whole state).
void sysvar_store_as_is(int id, word v);
// 0 session holder, 1 workspace holder or thread, 2 the block.
int sysvar_home(int id);

pocket* wsid_value();                          // wchar32 vector or nullptr; not counted
word wsid_without_extension();                 // as the user reads ⎕WSID; may have count 0
void set_wsid_vector(pocket* v);               // stores the counted vector as it stands
pocket* sysvar_name_of_slot(const word* address);  // new wchar16 "⎕NAME", or nullptr
void sysvar_slot_names();                      // Rslt: the names of every slot of the homes
void workspace_extensions_list();              // Rslt
void file_extensions_list();                   // Rslt

// ---- values a loaded image holds ----
// Whether the stored value of id is one an assignment could have left: a
// number outside the range an assignment refuses is not (other values the
// readers replace by the CLEAR WS value). Reads the pocket's data only.
bool sysvar_stored_value_sound(int id, pocket* p);
// Item of id in a namespace's block, -1 when it lives elsewhere; and the
// root slot and item of the workspace and session homes.
int sysvar_block_item(int id);
bool sysvar_holder_place(int id, int* root_slot, unsigned* item);

// ---- readers (current namespace) ----
int current_io();
double current_ct();
void current_dct(decQuad* out);
int current_pp();
int current_pw();
int current_ml();
int current_rtl();
int current_wx();
int space_wx(pocket* ns);                      // ⎕WX as seen in that namespace
void sysvar_set_wx(bool on);                   // ⎕WX←1 or 0 in the current space; Rarg kept
int current_fr();

// The CLEAR WS value of an id with a configuration parameter (after the
// parameters were read); -1 for any other id.
int64_t sysvar_clear_value(int id);

// Services of other subsystems the store calls. Each stays empty until its
// owner installs it; the store then keeps the plain behaviour noted.
// Random generator: takes over ⎕RL←V (V in Rarg) / resets the generators.
extern void (*rl_assign_hook)();                     // empty: V is a seed in the ⎕RL range
extern void (*rl_set_state_hook)(int a, int b);
extern word (*rl_value_hook)();                      // what ⎕RL reads (not counted)
// In an instance the holder is the word of the level whose code runs.
extern word* (*sysvar_attach_holder_hook)();
// ⎕TRAP: checks V and leaves the value in new_value_register; the CLEAR value.
extern void (*trap_assign_validate_hook)();          // empty: V is stored as it is
extern word (*trap_init_hook)();                     // counted; empty: an empty vector
extern word (*trap_value_hook)();
extern void (*sm_assign_hook)();                     // ⎕SM (Rarg, or empty for CLEAR)
extern void (*using_assign_hook)();                  // ⎕USING
extern void (*avu_new_value_hook)();                 // ⎕AVU; empty: NONCE ERROR
extern word (*avu_current_hook)();                   // item 0 of the current ⎕AVU table
extern word (*sm_value_hook)();                       // what ⎕SM reads (not counted)
extern word (*dmx_current_hook)();                   // what ⎕DMX reads (not counted)

// The float representation switch of the scalar functions (⎕FR 645 or 1287).
void set_float_representation(uint32_t value);

// ---- niladic system names and the delay ----
// Niladic ids: the low byte of a class-2 entry's value in the system-name table.
enum niladic_id : int {
    NL_A = 16, NL_AI = 17, NL_AV = 18, NL_CLEAR = 19, NL_D = 20, NL_EN = 21, NL_LC = 22, NL_OFF = 23,
    NL_TC = 25, NL_TS = 26, NL_WA = 27, NL_A_ACUTE = 29, NL_AN = 30, NL_FAVAIL = 31, NL_FNAMES = 32,
    NL_FNUMS = 33, NL_DM = 35, NL_SI = 36, NL_STACK = 37, NL_SD = 38, NL_NSI = 40, NL_NNAMES = 41,
    NL_NNUMS = 42, NL_XSI = 43, NL_TID = 44, NL_TNUMS = 45, NL_EXCEPTION = 46, NL_NULL = 47,
    NL_TPOOL = 48, NL_THIS = 49, NL_BASE = 50, NL_RSI = 52, NL_OLDDMX = 53,
};
constexpr int NILADIC_IDS = 54;
// The value of niladic id in Rslt (counted), or its action (⎕CLEAR, ⎕OFF).
void niladic_system_name(int id);
// Services of other subsystems behind niladic names (⎕DM, ⎕SI, ⎕LC, the file
// and thread lists, ⎕AV, ⎕Á ...): each sets Rslt. An empty entry is NONCE ERROR.
extern void (*niladic_services[NILADIC_IDS])();
// Waits the seconds in Rarg; Rslt is the time waited.
void delay_seconds(int yielding);
double free_workspace_bytes();
void local_time_vector();   // ⎕TS into Rslt
// Milliseconds the session has waited for input (for ⎕AI), kept by the reader.
extern int64_t keying_time_ms;
