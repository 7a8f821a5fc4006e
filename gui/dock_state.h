// Where an object's windows last floated and how the windows docked into a
// host were split, kept per docking key in the object's property storage so
// that they are saved, loaded and copied with the object.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// Keys: -1 the object's own entry (a key equal to the object's number means
// the same), 0 its host layout, others a docker's key (negative for the
// development windows).
constexpr int32_t DOCK_OWN_KEY = -1, DOCK_HOST_LAYOUT_KEY = 0;
constexpr int32_t DOCK_RECT_VALID = 1 << 28, DOCK_SHOW_VALID = 1 << 29;
constexpr int32_t DOCK_ENGINE_FLAGS = 0x608;   // the docker flags given back to the engine

struct dock_placement_record {
    int32_t left, top, right, bottom;   // normal rectangle when floating, screen pixels
    int32_t flags;
    int32_t state;                      // bit 0 maximised, bit 1 minimised
};
static_assert(sizeof(dock_placement_record) == 24);

// What the docking engine lends the store; filled by the engine (null: absent).
struct dock_engine_table {
    uint64_t (*layout_capture)(HWND host, uint8_t* out, uint64_t room);   // the length; room 0 asks for it
    bool (*layout_restore)(HWND host, const uint8_t* block, uint64_t length);
    // the blob with the old number turned into the new one, handed to the host's window
    void (*layout_rename)(HWND host, uint8_t* block, uint64_t length, int64_t old_number, int64_t new_number);
    // a docker's flags: the bits in mask become those of flags; whether the key has a docker
    bool (*docker_flags)(int32_t key, uint32_t flags, uint32_t mask);
    // An object's window as a docker of key: code 0 withdrawn, 1 draggable, 2
    // registered but not draggable, -1 only asks; whether it is registered.
    bool (*docker_set)(HWND w, int32_t key, int code);
    // An object's window as a host of dropped objects (key: its number).
    bool (*host_set)(HWND w, int32_t key);
};
extern dock_engine_table dock_engine;

bool dock_state_exists(int object, int32_t key);   // dock_state_find
void dock_state_get(int object, int32_t key);      // made at the head when missing
// The placement of the entry, made zero-filled when missing or of the wrong
// length; false when an error (such as WS FULL) stopped it.
bool dock_placement(int object, int32_t key, dock_placement_record* out);
bool dock_placement_peek(int object, int32_t key, dock_placement_record* out);
// A copy of the layout in new memory (the caller frees it with delete[]); null and 0 when none.
uint8_t* dock_layout_copy(int object, int32_t key, uint64_t* length);
int dock_set_flags(int object, int32_t flags, int32_t key);
int32_t dock_get_flags(int object, int32_t key);   // -1 without a placement
int dock_layout_save(int object, HWND window, int32_t key);
int dock_layout_apply(int object, HWND window, int32_t key);
void dock_object_state_clear(int object);
// The floating rectangle: the default (100, 100)-(800, 500), or the stored
// one; the show style from the stored state. 1 when a placement exists.
int dock_object_default_rect(int object, int32_t key, RECT* rect, uint32_t* show_style);
int dock_save_placement(int object, HWND window, int32_t key);
void dock_layout_renumber(int object, int old_number);
// Each docker key of the object's entries gives its stored engine flags back.
void dock_restore_docker_flags(int object);
void dock_save_form_layouts(int object);
// Stores a whole placement record (the session's records go through here).
void dock_placement_store(int object, int32_t key, const dock_placement_record& p);
void dock_layout_store(int object, int32_t key, const uint8_t* block, uint64_t length);
