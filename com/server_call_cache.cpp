// Memory of incoming calls: a client calls the same few members of one
// object over and over, and reading the type library, walking the object's
// path and scanning the kept values each time cost more than the call.
#include "server_call_cache.h"
#include <cstring>
#include "heap.h"
#include "names.h"
#include "treestamp.h"
#include "../gui/gui_model.h"

uint64_t server_interfaces_epoch = 0;
extern uint64_t gui_other_stores;   // gui_other_props.cpp: moves on at every store

namespace {

constexpr int MEMBER_ROWS = 16;            // tuned: members called in turn
constexpr uint32_t MEMBER_NAME_UNITS = 64;  // longer names are read each time
constexpr int SPACE_ROWS = 4;              // tuned: objects served in turn
constexpr int CALL_ROWS = 16;              // tuned: members of objects called in turn

struct member_row {
    const void* array;
    uint64_t epoch;
    DISPID id;
    uint32_t length;
    char16_t name[MEMBER_NAME_UNITS];
};
member_row members[MEMBER_ROWS];

member_row& member_slot(const void* array, DISPID id) {
    uintptr_t k = reinterpret_cast<uintptr_t>(array) >> 4;
    return members[(k * 31u + uint32_t(id)) % MEMBER_ROWS];
}

// A namespace read from the object's path stands while the trees hold the
// same nodes and the heap has not moved, the path is the same value and the
// namespace still belongs to the object.
struct space_row {
    int n;
    int32_t serial;
    word path;
    uint64_t stamp, epoch;
    pocket* space;
};
space_row spaces[SPACE_ROWS];
int next_space = 0;

// A LastError found empty stays so until a kept value is stored.
struct empty_row {
    int n;
    int32_t serial;
    uint64_t stores, epoch;
};
empty_row empty_note = {0, 0, 0, 0};

int32_t serial_of(int n) {
    int32_t* h = gui_head(n);
    return h ? h[H_SERIAL] : -1;
}

}  // namespace

bool server_cached_member(const void* array, DISPID id, char16_t* out, uint32_t room) {
    const member_row& r = member_slot(array, id);
    if (r.array != array || r.epoch != server_interfaces_epoch || r.id != id || !r.length || r.length >= room)
        return false;
    memcpy(out, r.name, r.length * sizeof(char16_t));
    out[r.length] = 0;
    return true;
}

void server_remember_member(const void* array, DISPID id, const char16_t* name, uint32_t length) {
    if (!length || length >= MEMBER_NAME_UNITS) return;
    member_row& r = member_slot(array, id);
    r.array = array;
    r.epoch = server_interfaces_epoch;
    r.id = id;
    r.length = length;
    memcpy(r.name, name, length * sizeof(char16_t));
}

pocket* server_object_space(int n) {
    word path = gui_value(n, REC_PATH);
    int32_t serial = serial_of(n);
    for (const space_row& r : spaces) {
        if (r.n != n || r.serial != serial || r.path != path || r.stamp != g_tree_stamp || r.epoch != g_code_epoch)
            continue;
        if (gui_object_of_space(r.space) == n) return r.space;
    }
    uint64_t stamp = g_tree_stamp, epoch = g_code_epoch;
    pocket* ns = gui_space_of_object(n);
    // the walk made or dropped nothing, so its answer can stand
    if (ns && stamp == g_tree_stamp && epoch == g_code_epoch) {
        space_row& r = spaces[next_space];
        next_space = (next_space + 1) % SPACE_ROWS;
        r = {n, serial, gui_value(n, REC_PATH), stamp, epoch, ns};
    }
    return ns;
}

bool server_last_error_known_empty(int n) {
    return empty_note.n == n && empty_note.stores == gui_other_stores && empty_note.epoch == g_code_epoch &&
           empty_note.serial == serial_of(n);
}

void server_last_error_note_empty(int n) { empty_note = {n, serial_of(n), gui_other_stores, g_code_epoch}; }

namespace {

server_call_row calls[CALL_ROWS];

server_call_row& call_slot(const void* iface, DISPID id, uint16_t flags) {
    uintptr_t k = reinterpret_cast<uintptr_t>(iface) >> 4;
    return calls[(k * 31u + uint32_t(id) * 7u + flags) % CALL_ROWS];
}

// The namespace's link to its object (gui_link_space's pair) is the one
// read when the row was kept: the same pocket, kind and pair.
bool still_linked(const server_call_row& r) {
    word g = pword(r.space, NS_GUI);
    if (g != r.link || as_pocket(g)->flags != r.link_flags) return false;
    const int32_t* v = static_cast<const int32_t*>(pocket_data(as_pocket(g)));
    return v[0] == r.n && v[1] == r.serial;
}

}  // namespace

const server_call_row* server_call_row_of(const void* iface, int n, DISPID id, uint16_t flags) {
    const server_call_row& r = call_slot(iface, id, flags);
    if (r.iface != iface || r.id != id || r.flags != flags || r.n != n || !n) return nullptr;
    if (r.tree_stamp != g_tree_stamp || r.code_epoch != g_code_epoch || r.table_stamp != gui_table_stamp ||
        r.other_stores != gui_other_stores || r.interfaces_epoch != server_interfaces_epoch ||
        r.table != root_slot(RS_GUI_OBJECTS))
        return nullptr;
    // the record still holds the path it had, and the namespace the link
    if (gui_items(as_word(r.record))[REC_PATH] != r.path || !still_linked(r)) return nullptr;
    return &r;
}

void server_call_row_keep(const server_call_row& given) {
    if (!given.name_length || given.name_length >= CALL_NAME_UNITS || !given.n || !given.space || !given.node)
        return;
    pocket* record = gui_record(given.n);
    if (!record || gui_object_of_space(given.space) != given.n) return;
    server_call_row& r = call_slot(given.iface, given.id, given.flags);
    r = given;
    r.interfaces_epoch = server_interfaces_epoch;
    r.tree_stamp = g_tree_stamp;
    r.code_epoch = g_code_epoch;
    r.table_stamp = gui_table_stamp;
    r.other_stores = gui_other_stores;
    r.table = root_slot(RS_GUI_OBJECTS);
    r.record = record;
    r.path = gui_items(as_word(record))[REC_PATH];
    r.serial = serial_of(given.n);
    r.link = pword(given.space, NS_GUI);
    r.link_flags = as_pocket(r.link)->flags;
}
