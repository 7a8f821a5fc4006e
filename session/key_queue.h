// The session's keystroke queue: typed characters, keys with their
// modifiers and command codes wait here until the input reader takes them.
#pragma once
#include <cstdint>

struct key_event;

struct key_queue_entry {
    int32_t code;   // command code or marker; a character after the marker; else a virtual key
    int32_t aux;    // -1: a modifier entry whose code holds the bits for the next entry
    int32_t flags;  // bit 0: complete
};

constexpr int KEY_QUEUE_SIZE = 256;
constexpr int32_t KEY_WAKE_EVENT = -91, KEY_WAKE_OTHER = -90;

extern key_queue_entry key_queue[KEY_QUEUE_SIZE];
extern int key_queue_count;
// Bit 0 Shift, 1 Ctrl, 2 Alt, 3 Caps Lock, 4 Num Lock, 5 Scroll Lock; other
// bits belong to their owners.
extern uint32_t key_state_word;
// Set once anything has been queued since start-up: someone used the session.
extern int session_keys_queued;
// Sounds the refusal of a key; the terminal session rings the bell.
extern void (*session_beep_hook)();

// Each returns 1, or beeps and returns 0 when the queue has no room.
int session_queue_key(int32_t code);
// A command code (negative), taken by the reader as it stands.
int session_queue_command(int32_t code);
// A typed character: the marker and the character go in together or not at
// all. Backspace, tab, line feed, return and escape come as keys: nothing.
int session_queue_char(uint32_t ch);
// A key with the modifiers held (1 Shift, 2 Ctrl, 4 Alt): a modifier entry
// first when any is held, again both or neither. Shift, Ctrl and Alt alone
// only change the key state.
int session_queue_vkey(int vk, int mods);
// Empties the queue but keeps the wake-up entries in their order.
void session_discard_typeahead();
// The same, and the keys the terminal holds unread go too (before a question
// that keys typed ahead must not answer).
void session_discard_unread_keys();
extern void (*unread_keys_discard_hook)();
int key_queue_has_wakeup();
// Drops leading empty entries: 1 when an entry waits, -1 when none does.
int key_waiting();
// The first waiting entry's code, or -1 when none waits.
int32_t first_key_code();
// Takes the first entry; false when none waits.
bool key_queue_take(int32_t* code, int32_t* aux);
// The cell of the oldest mouse key ("D1" to "D5", "U1" to "U5") queued and
// not yet asked for; false when none waits.
bool key_queue_mouse_position(int* row, int* col);
// Queues what the terminal's key decoder made of the bytes read.
void terminal_key_sink(const key_event& e, void* context);
