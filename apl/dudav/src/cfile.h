// Component files: the on-disk header, the tie table and the routines the
// component-file modules share (I/O and caches, free space, index, records,
// journal, access and the check).
#pragma once
#include <cstdint>
#include <cstring>
#include "pocket.h"

// Little-endian words of the file, at any alignment.
inline void put32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
inline void put64(uint8_t* p, uint64_t v) { memcpy(p, &v, 8); }
inline uint32_t get32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline uint64_t get64(const uint8_t* p) {
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

// ---- on-disk layout (large span; this build writes little-endian files) ----
struct cf_header {
    uint8_t magic, type, version_major, version_minor, reserved4, header_flags, arch, depth;
    uint32_t first_slot, first_component, next_component, access_serial;
    uint64_t index_root, access_address, free_by_address, free_by_size, size_limit;
    uint8_t lock_bytes[4];
    uint32_t owner_word;
    uint64_t journal_record, journal_position, header_length;
    uint8_t update_mark[4];  // raw bytes, never reversed
    uint32_t reserved100;
    uint64_t update_serial, creator, created_seconds, created_micros, reserved136, transaction_level,
        reserved152, updater, updated_seconds, updated_micros, transaction_copy, transaction_id;
    uint32_t property_word;
    uint8_t reserved204[52];
};
static_assert(sizeof(cf_header) == 256, "the large header is 256 bytes");

constexpr uint8_t CF_MAGIC = 0xAA;
constexpr uint8_t CF_ARCH = 0xA4;
constexpr uint8_t CF_TYPE_NASCENT = 21;
constexpr uint64_t CF_ALL_ONES = ~uint64_t(0);
// The large layout's sizes; a file of 32-bit addresses (small span) has the
// sizes its tie gives (below). Buffers take the large sizes.
constexpr uint32_t CF_SHORT_HEADER = 72, CF_LONG_HEADER = 256, CF_SPLIT = 64;
constexpr uint32_t CF_RECORD_HEADER = 24, CF_TRAILER = 80, CF_NODE = 48, CF_INDEX_BLOCK = 128;
constexpr uint32_t CF_MAX_COMPONENT = 0xFFFFFFFD;
constexpr int CF_TIES = 512;
enum cf_lock_kind : int { LOCK_TIE, LOCK_UPDATE, LOCK_HOLD, LOCK_SHARED };

// ---- the tie table ----
struct tie_record {
    uint32_t operation;
    int32_t tie_number;        // 0: free slot
    int32_t passnumber;
    uint32_t access_serial;    // matrix serial seen when the mask was computed
    int32_t access_mask;       // -1: all
    int fd;
    uint32_t header_size;      // what the file type calls for (72 or 256)
    char name[1040];           // UTF-8, as tied
    uint32_t owner;
    uint8_t share;             // 0 exclusive, 1 shared, 2 concurrent
    uint8_t header_dirty;
    uint8_t flush_after_commit;
    uint8_t hold;
    uint8_t read_only;         // 0 writable, 1 opened read-only, 2 architecture
    uint8_t read_only_option;
    uint8_t journaling;        // 0-3
    uint8_t checksums;
    uint8_t transactions;
    uint8_t extended;
    uint8_t creating;          // header writes put the nascent type on disk
    uint8_t user_is_owner;
    uint8_t frozen;
    uint8_t lock_mode;         // update lock: 0 none, 1 read, 2 write
    uint8_t header_stale;
    uint8_t suspended;         // takes no part in the transaction
    uint8_t swap;              // the file's byte order is not this machine's
    uint8_t small;             // 32-bit addresses (small span)
    uint8_t old_form;          // its header keeps the index depth in bytes 4-7
    uint8_t switched;          // the working header is the transaction copy
    uint8_t journal_left;      // the header on disk still names the last journal record, already applied
    uint8_t unnamed;           // made without a name (an external variable's file): named once whole
    uint64_t header_base;      // 0, or the copy's address while switched
    // the committed state, taken when the tie switched to the copy
    uint64_t snap_root, snap_access;
    uint32_t snap_first, snap_next, snap_first_slot;
    uint8_t snap_depth;
    cf_header h;
};
extern tie_record cf_ties[CF_TIES];
extern tie_record* cf_tie;         // the current tie
extern int cf_check_on_read;       // I-beam 3002
extern int cf_files_used;
// Whether a descriptor is that of a tied component file.
bool cf_descriptor_is_tied(int fd);
extern int cf_files_written;
extern int cf_flush_pending;
extern int cf_hold_count;
extern uint32_t cf_user_override;  // I-beam 3317

// Sizes by the tie's layout (small span: 32-bit addresses).
inline uint32_t cf_record_header_size(const tie_record* t) { return t->small ? 12 : CF_RECORD_HEADER; }
inline uint32_t cf_trailer_size(const tie_record* t) { return t->small ? 44 : CF_TRAILER; }
inline uint32_t cf_node_size(const tie_record* t) { return t->small ? 24 : CF_NODE; }
inline uint32_t cf_index_size(const tie_record* t) { return t->small ? 64 : CF_INDEX_BLOCK; }
// Tuned: components a header may claim beyond what the file's bytes could
// hold (every record takes at least a node) before its count is taken as
// damaged; a file cut short still has every lost number listed up to this.
constexpr uint64_t CF_UNHELD_SLACK = 1 << 16;
inline uint64_t cf_components_held(const tie_record* t, uint64_t file_size) {
    return file_size / cf_node_size(t) + CF_UNHELD_SLACK;
}
inline uint32_t cf_short_header(const tie_record* t) { return t->small ? 52 : CF_SHORT_HEADER; }
inline uint32_t cf_long_header(const tie_record* t) { return t->small ? 144 : CF_LONG_HEADER; }
inline uint32_t cf_split(const tie_record* t) { return t->small ? 44 : CF_SPLIT; }
// The lock bytes: tie, update, hold, shared (0 to 3) after the split point.
inline uint32_t cf_lock_byte(const tie_record* t, int k) { return cf_split(t) + uint32_t(k); }
// Regions and records come in whole address words: 8 bytes, or 4 in a
// file of 32-bit addresses.
inline uint64_t cf_round_region(const tie_record* t, uint64_t n) {
    uint64_t unit = t->small ? 3 : 7;
    return (n + unit) & ~unit;
}
// Where the address space of the file ends: the last free region reaches it.
inline uint64_t cf_space_end(const tie_record* t) { return t->small ? 0xFFFFFFFFull : ~uint64_t(0); }

// Words of a file of the other byte order: reversed on the way in and out.
inline uint64_t cf_order64(const tie_record* t, uint64_t v) { return t->swap ? __builtin_bswap64(v) : v; }
inline uint32_t cf_order32(const tie_record* t, uint32_t v) { return t->swap ? __builtin_bswap32(v) : v; }
// Words of the file's address width (8 bytes, or 4 in a file of 32-bit
// addresses) in the file's byte order, read as 64-bit words of this
// machine; false on a short read.
bool cf_try_read_address_words(uint64_t address, uint64_t* out, int count);
// The header image in the file's byte order, from this machine's, or back.
void cf_header_order(const tie_record* t, cf_header* h, bool to_file);
// An old 4-bit architecture code as the architecture byte it stands for.
uint8_t old_architecture(uint8_t code);
// A record header (24 bytes) as this machine reads it: the words of one a
// big-endian machine wrote are reversed in place.
void cf_record_header_native(uint8_t* h);
// A record header as the current tie's layout lays it on disk (`disk`, 24
// or 12 bytes) and the 24-byte form this machine reads (`h`), both ways.
void cf_record_header_in(const uint8_t* disk, uint8_t* h);
void cf_record_header_out(const uint8_t* h, uint8_t* disk);

// ---- errors ----
[[noreturn]] void cf_error(uint32_t en, int32_t message, int line, uint64_t extra = 0);
[[noreturn]] void cf_os_error(uint32_t en, int32_t message, int e, int line);
enum cf_message : int32_t {
    CM_TIE_NOT_IN_USE = 198, CM_TIE_IN_USE = 199, CM_BAD_TIE = 200, CM_ALREADY_TIED = 201, CM_TOO_MANY = 202,
    CM_EXCLUSIVE = 203, CM_READ_ONLY = 204, CM_READ_ONLY_ARCH = 205, CM_EXISTS = 206, CM_CREATE = 207, CM_OPEN = 208,
    CM_BAD_MAGIC = 209, CM_TOO_SHORT = 210, CM_ARCHAIC = 211, CM_ARCH = 212, CM_INCOMPATIBLE_JOURNAL = 213,
    CM_FREE_TREE = 214, CM_COMPONENT_TREE = 215, CM_UNRECOVERED = 216, CM_PASSNUMBER = 217, CM_PROHIBITED = 218,
    CM_STATUS = 219, CM_HEADER = 220, CM_EXPECTED = 221, CM_LENGTH_IN_HEADER = 224, CM_WRITE_EXCLUSIVE = 225,
    CM_JOURNAL_PRESENT = 226, CM_CONVERT = 227, CM_WRITE_DATA = 229, CM_LIMIT = 230, CM_FREE_SPACE = 231,
    CM_INSUFFICIENT = 233, CM_DELETE = 234, CM_MAX_COMPONENT = 235, CM_RENAME = 236, CM_WRITE_JOURNAL = 238,
    CM_LOCK = 240, CM_SEEK = 241, CM_CHECKSUM_LENGTH = 242, CM_BAD_LEFT = 243, CM_FILENAME = 245,
    CM_BAD_COMPONENT = 246, CM_NO_SUCH = 247, CM_TOO_FEW = 248, CM_MISMATCH = 249, CM_BAD_PASSNUMBER = 250,
    CM_CONCURRENT_CHECK = 251, CM_NOT_CHECKSUMMED = 252, CM_FILE_SIZE = 253, CM_SMALL_SPAN = 254, CM_OPTION = 258,
    CM_OPTION_VALUE = 259, CM_JOURNALING = 260, CM_NEEDS_CHECKSUMS = 261, CM_CHECKSUMMING = 262, CM_TOO_BIG = 263,
    CM_COMPACT = 265, CM_CHECKSUM = 266, CM_OVERRIDE = 267, CM_MATRIX = 268, CM_PROPS_LEFT = 274,
    CM_PROPERTY = 275, CM_PROPERTY_VALUE = 276, CM_DUPLICATED = 277, CM_CREATE_LEFT = 278, CM_TREE_NUMBER = 279,
    CM_HOLD_RIGHT = 280, CM_TIE_RIGHT = 281, CM_CREATE_RIGHT = 282, CM_COMPONENT_RIGHT = 283, CM_COUNT_RIGHT = 284,
    CM_SPAN = 285, CM_BAD_COUNT = 286, CM_NASCENT = 287, CM_NO_TRANSACTIONS = 288, CM_TRANSACTION_LEVEL = 296,
    CM_COMPRESSION = 297, CM_NO_COMPRESSION = 298, CM_NOT_TRANSACTIONED = 290, CM_MUST_BE_FROZEN = 293,
    CM_VARIANT = 2, CM_VARIANT_VALUE = 25, CM_LATER = 381, CM_STREAM_INVALID = 387, CM_TXN_TYPE = 294,
};
constexpr uint32_t EN_TIE = 18, EN_ACCESS = 19, EN_INDEX = 20, EN_FULL = 21, EN_NAME = 22, EN_DAMAGED = 23,
                   EN_TIED = 24, EN_SYSTEM = 26, EN_NOT_AVAILABLE = 28, EN_TIE_QUOTA = 31, EN_NO_SPACE = 34,
                   EN_COMPONENT_DAMAGED = 38, EN_TRANSLATION = 92;

// ---- positioned I/O, caches and the update cycle (cfile_io) ----
void cf_read_at(uint64_t address, void* buffer, uint64_t length, bool allow_zero = false);
bool cf_try_read_at(uint64_t address, void* buffer, uint64_t length);
void cf_write_at(uint64_t address, const void* buffer, uint64_t length, int32_t message = CM_WRITE_DATA);
uint64_t* cf_index_get(uint64_t address, int mode);  // 16 entries; mode 1 dirty, 2 new
uint64_t* cf_node_get(uint64_t address, int mode);   // 9 words; mode 1 dirty, 2 new
void cf_index_drop(uint64_t address);
void cf_node_drop(uint64_t address);
void cf_node_rekey(uint64_t from, uint64_t to);
void cf_write_back(bool drop);
void cf_discard();
void cf_drop_all_blocks(tie_record* t);
void cf_set_pending(uint64_t address, const void* bytes);
// A new record's bytes (left in place by the caller until the next record is
// made) wait to go out with what follows them end to end; the end of the
// waiting bytes of the current tie, or 0.
void cf_stage_write(uint64_t address, const void* bytes, uint64_t length);
void cf_flush_staged();
uint64_t cf_staged_end();
// Writes the buffer, in the same call as the waiting bytes when it follows them.
void cf_write_after_staged(uint64_t address, const void* buffer, uint64_t length, int32_t message);
// The waiting bytes of the current tie at the address, taken from the queue
// unwritten (or none); a write that keeps no order with the queue; free nodes whose disk
// words are no longer known.
const uint8_t* cf_take_staged(uint64_t address, uint64_t* length);
void cf_write_direct(tie_record* t, uint64_t address, const void* buffer, uint64_t length);
void cf_forget_written_nodes(tie_record* t);
// A cached block (16 index words, or a free node's nine) is clean again when
// it holds the words just written.
void cf_clean_if_written(tie_record* t, bool index, uint64_t address, const uint64_t* words);
// The disk form of the cached free node at the address, taken as written.
bool cf_node_image_written(uint64_t address, uint8_t* out);
extern uint64_t cf_pending_address;
extern uint8_t cf_pending_bytes[CF_NODE];
void cf_begin_access(int write);
void cf_commit(int mark_dirty);
void cf_release_lock();
void cf_untie(tie_record* t);
void cf_untie_all(int untie);
void cf_flush_all();
void cf_read_header();
void cf_write_header();
void cf_flush();
int cf_lock(int fd, uint32_t offset, int mode);  // mode 0 unlock, 1 read, 2 write: 0, or errno
void cf_set_layout(int type, int header_flag);
int cfile_type_flags(int code, int* transactions, int* large, int* checksums, int* journaling);
uint64_t cf_file_size();
void cf_io_install();
void cf_forget_operation();
// What an error does to the operation under way, for a caller that catches it.
void cf_abandon_operation();
// Tie-making cleanup: the half-made tie and the file being created.
extern tie_record* cf_opening;
extern int cf_create_extended;  // a new file gets the extended header whatever its type
extern char cf_created_name[1040];
// The interpreter's user number for access and stamps.
uint32_t cf_effective_user();
// The time a write stamps on its component; when cf_fixed_clock is set (runs
// that must repeat), that second instead of the clock.
extern uint64_t cf_fixed_clock;
void cf_now(uint64_t* seconds, uint64_t* micros);
int cf_result_used();
pocket* cf_number_vector(const double* v, uint64_t n);
void cf_check_interrupt();

// ---- free space (cfile_free) ----
uint64_t cf_alloc_space(uint64_t length);
void cf_free_space(uint64_t address, uint64_t length);
uint64_t cf_free_tree_last(uint64_t root, int side);
void cf_free_init(uint64_t address);   // one tail region at the address
void cf_take_region(uint64_t address, uint64_t length);
// With cf_defer_growth set, an allocation at the end of a file without a
// journal leaves the file's growth (the bytes of the new tail node) to the
// write of the record that takes the space: cf_growth_at is then nonzero.
extern int cf_defer_growth;
extern uint64_t cf_growth_at, cf_growth_length;
uint64_t cf_free_size(uint64_t address);

// ---- index tree (cfile_index) ----
uint32_t cf_slot(uint32_t component);
uint64_t cf_index_lookup(uint32_t slot);
void cf_index_set(uint32_t slot, uint64_t address);
void cf_index_grow_check(uint32_t slot);
void cf_index_insert(uint64_t address, uint32_t slot);
uint64_t cf_index_clear(uint32_t slot, int boundary_digit);
void cf_index_shrink();

// ---- records and checksums (cfile_record) ----
uint32_t checksum_block(const void* bytes, uint64_t length, int initial_zero);
void checksum_reset();
void checksum_add(const void* bytes, uint64_t length);
uint32_t checksum_value();
uint64_t cf_store_component(word* value_slot, uint32_t slot, const uint8_t* keep_header);
uint64_t cf_write_component(uint64_t address, word* value_slot, uint32_t slot, int mode, const uint8_t* keep_header,
                            uint64_t* size_out);
uint64_t cf_record_bytes(word* value_slot);
// expected: the component number the record's trailer must name (files with
// trailers), or -1 for a record that is no numbered component.
void cf_read_component(uint64_t address, word* result, uint8_t* header_out, int commit_after, int64_t expected = -1);
uint64_t cf_record_size(uint64_t address);
void cf_free_record(uint64_t address);
bool cf_verify_record(uint64_t address, uint32_t expected, bool check_number, const uint8_t* first_bytes,
                      uint64_t* size_out, bool* zero_time);
void cf_stamp_update_from_record(const uint8_t* header);
extern uint64_t cf_writing_address, cf_writing_length;
extern int cf_compress_next;  // the next record written holds a compressed form
int cf_compress_for_file(word* value, word* packed);

// ---- transactions (cfile_txn) ----
extern uint64_t cf_transaction_id;
void txn_begin_write();
void txn_check_frozen();
int txn_copy_on_write(uint32_t slot);
int txn_copy_path(uint32_t slot);
bool txn_in_progress();
bool txn_snapshot_record(uint64_t address);
void txn_switch_after_write();

// ---- journal (cfile_journal) ----
void journal_write_record();
bool journal_check_record(uint64_t address, uint32_t checksum);
void journal_replay(uint64_t address, uint32_t checksum);
void cf_update_mark();
// Writes the journal-record field as 0 where the header on disk still names
// an applied record.
void journal_clear_left(tie_record* t);
// The tie whose last commits are named in the header but not yet all written
// (new records and blocks held back), or none. Settling writes them out: before
// any read, before a write over them or over the record naming them, and at
// untie.
extern tie_record* cf_journal_holder;
void journal_settle(tie_record* t);
void journal_settle_range(tie_record* t, uint64_t address, uint64_t length);

// ---- ties, names and access (cfile_tie, cfile_access) ----
tie_record* cf_tie_find(int32_t number);
void cf_open(uint32_t operation, int type, int share, uint64_t limit, int32_t tie_number, int check, word name);
// Gives a file made without a name (an external variable's) its name: false
// when it cannot, for one made meanwhile by another, say.
bool cf_name_unnamed(tie_record* t);
void cf_name_from_arg(word name, char* out, size_t room, const char16_t* extension);
bool cf_resolve_existing(word name, char* out, size_t room);
void cf_check_access(int32_t code, int32_t passnumber);
void cf_release_holds();
extern int32_t cf_current_pass;
void quad_fstac_store(int32_t passnumber);
void quad_frdac_read(int32_t passnumber);
// Ties named by number or through an external variable's name.
void cf_take_holds(tie_record* const* ties, const int32_t* passes, uint64_t n);
void cf_event_hook(uint32_t code);
void cfile_install();
// ⎕FCHK (cfile_check) and the rebuild it runs (cfile_repair).
void quad_fchk();
void cf_extend_header();
void cf_set_file_type(int journaling, int checksums, int transactions);
void cf_add_checksums(bool journal);
void fchk_rebuild();

// ---- the system functions (cfile_fns) ----
void quad_fcreate();
void quad_ftie();
void quad_fstie();
void quad_funtie();
void quad_ferase();
void quad_frename();
void quad_fsize();
void quad_fprops();
void quad_fnums();
void quad_fnames();
void quad_fappend();
void quad_freplace();
void quad_fread();
void quad_fdrop();
void quad_frdci();
void quad_fhist();
void quad_fstac();
void quad_frdac();
void quad_fhold();
void quad_flib();
void quad_fcopy();
void quad_fresize();
