// Bound programs: a copy of the interpreter program with a payload appended
// (workspace, host flags, command line, build identifier), read back when
// such a copy starts, and the building of that copy from the workspace.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pocket.h"

// Payload item numbers, as the resources of a bound program are numbered.
enum bound_item : uint32_t {
    BOUND_WORKSPACE = 2,
    BOUND_HOST_FLAGS = 3,
    BOUND_COMMAND_LINE = 4,
    BOUND_ENGINE_VERSION = 5,
    BOUND_UNICODE_FLAGS = 12,
    BOUND_BUILD_ID = 13,
    BOUND_VERSION_INFO = 16,   // the version resource's bytes
    BOUND_TYPE_LIBRARY = 17,   // a bound library's type library
    BOUND_TOOLBOX_CLASSES = 18, // the class identifiers (16 bytes each) of its toolbox bitmaps, in their order
    BOUND_BITMAP_FIRST = 1000, // toolbox bitmaps, one number each from here
};

// ---- the payload: items, then a 32-byte trailer at the very end ----
// Trailer: "TAVRELBD", u32 version 1, u32 item count, u64 file offset of the
// first item, u64 that offset's complement (a check). Item: u32 number, u32
// 0, u64 length, the bytes, zeros to the next multiple of 8.
constexpr uint64_t BOUND_TRAILER_BYTES = 32;
struct bound_item_place {
    uint64_t offset, length;  // within the file
};
// Finds item `number` in the payload of the open file of the given size: 1
// with *place set, 0 when the file carries no sound payload or not the item.
int bound_item_find(int fd, uint64_t file_size, uint32_t number, bound_item_place* place);
// The file offset where the payload begins (the program's own length), or
// the file size when the file has none.
uint64_t bound_payload_start(int fd, uint64_t file_size);
struct bound_item_data {
    uint32_t number;
    const void* bytes;
    uint64_t length;
    int fd;  // when not -1 the bytes are read from this file (length bytes from its start)
};
// Appends the items and the trailer at the end of fd: 1, or 0 on a failed write.
int bound_payload_append(int fd, const bound_item_data* items, int count);

// ---- start-up ----
// The host-flags word of the running program's payload; present set to 1
// when the program is bound (0 and nothing else otherwise).
uint32_t read_host_flags(int* present);
// The stored command line (malloc'd UTF-16, zero-terminated), or nullptr.
char16_t* read_bound_command_line();
// Loads the stored workspace; 1 when loaded (its ⎕LX is then run), 0 when
// the program carries none or the loader refused it.
int load_bound_workspace();
// The stored build identifier, 0 when there is none.
uint32_t bound_build_id();
// The MAXWS value of a bound program's command line (its length), or 0.
size_t embedded_maxws(char16_t* buffer, size_t units);
// Set at process entry when the running program carries a payload.
extern int bound_program_running;
// The program file the payload is read from (a test may name another).
extern const char* bound_program_path;

// ---- building ----
// The bind options record (root slot 43), made with the defaults when absent.
constexpr uint64_t BIND_RECORD_BYTES = 5756;
constexpr uint64_t BIND_WORKSPACE_FILE = 0, BIND_TARGET = 520, BIND_SERVER_TEXT = 1040, BIND_COMMAND_LINE = 1560, BIND_FLAGS = 5720, BIND_KIND = 5724,
                   BIND_UNICODE_VALUE = 5752, BIND_TEXT_UNITS = 260;
pocket* bind_options();
int bind_kind_from_name(const char16_t* name);
// Binds the workspace as the record says: 1 built, 0 failed (reported),
// -1 no latent expression. Kinds 0, 1 and 4 go to bind_com_builder (0
// without one), kind 2 to bind_net_builder; others than those and 3 and 5
// give 0.
int bind_build(pocket* record);
// What the builders of the COM kinds read of the options, copied out of the
// record before the workspace is saved (the save may move the heap).
struct bind_com_request {
    int kind;                          // 0 OCX, 1 in-process server, 4 out-of-process registration
    uint32_t flags, unicode_value;
    char16_t workspace[BIND_TEXT_UNITS + 1];   // the saved copy, deleted afterwards
    char16_t target[BIND_TEXT_UNITS + 1];
    char16_t server_text[BIND_TEXT_UNITS + 1];
    const uint8_t* version;            // the version resource, version_length bytes (0: none)
    size_t version_length;
};
// Filled by the .NET layer: kind 2, the workspace's classes as an assembly
// file the record describes; 1 built, 0 failed.
extern int (*bind_net_builder)(pocket* record);
// Filled by the COM layer: 1 made and registered, 0 failed (reported), -1 nothing made.
extern int (*bind_com_builder)(const bind_com_request* request);
// The version list the bound file's version resource is made from (an n by
// 2 nested matrix of character vectors; 0 when none): kept in the workspace.
pocket* bind_version_list();
// Takes the list over (counted; nullptr forgets it).
void bind_version_list_set(pocket* list);
// The resource bytes of the list in out (VERSION_RESOURCE_BYTES); 0 when
// there is no list, it is not such a matrix, or it is too large.
size_t bind_version_resource(uint8_t* out);
// 2099⌶: forgets the kept options and version information.
void bind_reset();
// The program copied into a bound file (nullptr: the running program).
extern const char* bind_source_program;
void bound_install();
