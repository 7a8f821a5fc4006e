// Shares and conversations of shared variables: their records in the
// workspace heap, the list of shares, and the routines the system functions
// and the DDE window share.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"
#include "../platform/dde/dde_bus.h"

// ---- the share: a placeholder of 21 words ----
constexpr int SV_VALUE = 3, SV_NEXT = 4, SV_NAME = 5, SV_CONV = 6;  // counted references
constexpr int SV_BYTES = 7, SV_ATOMS = 8, SV_CURSOR = 9, SV_SLOTS = 10, SV_SERIAL = 13, SV_FLAGS = 14;
constexpr unsigned SV_WORDS = 21;
enum sv_byte_field : int { B_EFFECTIVE, B_STATE, B_OWN, B_PARTNER, B_PENDING, B_LINK, B_EXEC, B_CONT };
enum sv_atom_field : int { A_APP, A_TOPIC, A_ITEM };
enum sv_slot_kind : int { SLOT_ADVISE = 0, SLOT_REQUEST = 1, SLOT_POKE = 2 };
enum sv_slot_field : int { S_FORMAT, S_ACTIVE, S_ACK, S_DEFERRED };
enum sv_flag_field : int { F_SLOT_TO_SEND, F_NOTIFY_READ, F_RETRACTING = 7 };
// What an acknowledgement for the share runs next.
enum sv_continuation : uint8_t {
    K_IDLE, K_ADVISE_REPLY, K_REQUEST_REPLY, K_POKE_REPLY, K_FETCH_REPLY, K_DATA_REPLY, K_POKE_DATA_REPLY,
    K_NOTICE_REPLY, K_UNADVISE_REPLY,
};

inline uint8_t& sv_byte(pocket* s, int b) { return reinterpret_cast<uint8_t*>(&pword(s, SV_BYTES))[b]; }
inline uint16_t& sv_atom(pocket* s, int a) { return reinterpret_cast<uint16_t*>(&pword(s, SV_ATOMS))[a]; }
inline uint8_t& sv_slot(pocket* s, int slot, int f) { return reinterpret_cast<uint8_t*>(&pword(s, SV_SLOTS + slot))[f]; }
inline uint8_t& sv_flag(pocket* s, int f) { return reinterpret_cast<uint8_t*>(&pword(s, SV_FLAGS))[f]; }
// The format cursor: a table index + 1, 0 when unset.
inline word& sv_cursor(pocket* s) { return pword(s, SV_CURSOR); }
inline uint64_t sv_serial(pocket* s) { return pword(s, SV_SERIAL); }
inline pocket* sv_conversation(pocket* s) {
    word c = pword(s, SV_CONV);
    return is_pocket_word(c) ? as_pocket(c) : nullptr;
}

// ---- the conversation: a placeholder of 12 words whose word 3 (a
// reference in every placeholder) stays empty ----
constexpr int CV_PARTNER = 4, CV_OWN = 5, CV_WAIT_TERMINATE = 6, CV_SAVED_WINDOW = 7, CV_SAVED_MSG = 8,
              CV_SAVED_PARTNER = 9, CV_SAVED_LO = 10, CV_SAVED_HI = 11;
constexpr unsigned CV_WORDS = 12;

// Access codes as the partner sees them.
extern const uint8_t sv_mirror[16];

// ---- the list (root slot RS_SV_TABLE, newest first) ----
inline pocket* sv_first() {
    word w = root_slot(RS_SV_TABLE);
    return is_pocket_word(w) ? as_pocket(w) : nullptr;
}
inline pocket* sv_next(pocket* s) {
    word w = pword(s, SV_NEXT);
    return is_pocket_word(w) ? as_pocket(w) : nullptr;
}
pocket* sv_by_serial(uint64_t serial);

// Set whenever a share's state, access or link changes; the root's DDE event
// is raised for it at the next safe point.
extern bool sv_change_flag;
// Release requests posted and deferred messages re-posted, not yet handled.
extern int sv_posted_count, sv_reposted_count;

// ---- services of the DDE side (sv_dde.cpp) ----
constexpr unsigned MSG_SV_ACCESS = 1124, MSG_SV_STATE = 1125, MSG_SV_RELEASE = 1126;
static_assert(MSG_SV_ACCESS == DDE_BUS_SV_FIRST && MSG_SV_RELEASE == DDE_BUS_SV_LAST, "the bus carries these");
// The listening window, made on first use; 0 when it cannot be made.
HWND sv_listening_window();
// One message handled, waiting for one when none is there; a due interrupt
// is taken.
void sv_pump_once();
// Messages handled until the release requests and re-posted messages are done.
void sv_wait_posted();
// Client offer: initiate with the newest share; true when a server answered
// or a conversation for the same application and topic was reused.
bool sv_initiate(pocket* share);
// The share's link is settled (advise, then request, then poke); the caller
// waits for the link state to leave 1.
void sv_start_advise(pocket* share);
// Reference and assignment of a shared name.
void sv_reference(word* slot);
void sv_assign(pocket* node);
// A share retracted while its partner's value waits: it is fetched first.
void sv_fetch_pending(pocket* share);
// The share loses its link and leaves the list (run for a release request).
void sv_unshare(pocket* share);
// An own access code set by ⎕SVC goes to an APL partner.
void sv_send_access(pocket* share);
// The root's DDE event when something changed.
void sv_raise_change();
// Lets an atom reference go; one that is no longer there is told to the user
// when the consistency checks are on (Yes ends the interpreter).
void sv_delete_atom(ATOM a);
// This program's file name without folder and extension: an application
// name the server answers besides "Tavrel".
const char16_t* own_program_name();
// Drops the conversation of the share (counted reference).
void sv_drop_conversation(pocket* share);
// Post a message for a share's item to its partner.
bool sv_partner_is_apl(pocket* share);

void sv_dde_reset();
void sv_shares_install();
