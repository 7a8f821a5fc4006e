// Native files: the tie table shared by the ⎕N functions, the errors of the
// operating system as APL errors, and the helpers the file-name functions share.
#pragma once
#include <cstdint>
#include "pocket.h"

constexpr int NATIVE_TIES = 128;       // entry 0 holds ⎕NXLATE 0's translation only
constexpr uint64_t NATIVE_NAME_MAX = 259;  // characters of a name given to ⎕NTIE and friends

struct native_tie_entry {
    int32_t tie_number;        // negative; 0 = free
    int32_t descriptor;
    int64_t size;              // last size seen
    int64_t position;          // where the descriptor's file pointer stands
    uint32_t share_mode;       // kept as asked; Linux has no sharing modes
    uint32_t access_mode;      // 0 read, 1 write, 2 both, +8 fall back to read-only
    uint32_t translate_state;  // 0 none, 1 default tables, 2 own tables
    uint32_t name_length;
    char32_t* name;            // as given, trailing blanks removed, zero-terminated
    uint8_t* read_table;       // file byte -> ⎕AV index
    uint8_t* write_table;      // ⎕AV index -> file byte
};
extern native_tie_entry native_tie_table[NATIVE_TIES];

// Error numbers of the file functions.
enum file_error_number : uint32_t {
    ERR_FILE_TIE = 18, ERR_FILE_ACCESS = 19, ERR_FILE_FULL = 21, ERR_FILE_NAME = 22,
    ERR_FILE_SYSTEM = 26, ERR_FILE_TIES_USED_UP = 30, ERR_FILE_TIE_QUOTA = 31,
    ERR_FILE_NO_SPACE = 34, ERR_TRANSLATION = 92, ERR_TIMEOUT = 1006,
};

// Message identifiers of the native-file category.
enum native_message : int32_t {
    NM_OUT_OF_MEMORY = 3, NM_BAD_OPTION = 2,
    NM_LEFT = 302, NM_RIGHT = 303, NM_TIE = 304, NM_CREATE = 305, NM_DELETE = 306, NM_MISMATCH = 307,
    NM_ALREADY_TIED = 309, NM_STATUS = 310, NM_LOCK = 311, NM_NOT_IN_USE = 312, NM_OPEN = 313,
    NM_READ = 314, NM_SEEK = 315, NM_IN_USE = 316, NM_TOO_MANY = 317, NM_TRUNCATE = 318, NM_WRITE = 319,
    NM_COUNT = 320, NM_OFFSET = 321, NM_LENGTH = 322, NM_CODE = 323, NM_MODE = 324, NM_LOCK_TYPE = 325,
    NM_TIMEOUT = 326, NM_BITS = 327, NM_CHAR_LEFT = 328, NM_THREE = 329, NM_XLATE_LENGTH = 331,
    NM_XLATE_RANGE = 332, NM_MISSING_LEFT = 333, NM_NAME_LONG = 334, NM_CONVERT = 335, NM_TOO_LARGE = 336,
    NM_DIR_NAME = 338, NM_FILE_OR_DIR = 339, NM_DELETE_DIR = 340, NM_DIR_EXISTS = 341, NM_MAKE_DIR = 342,
    NM_NORMALISE = 346,
};

// The APL error of a C error number, by the error's symbolic name.
uint32_t errno_to_file_error(int e);
[[noreturn]] void signal_os_file_error(int e, int32_t message, const char* source, int line);
inline uint64_t os_error_extra(int e) { return (uint64_t(uint32_t(e)) << 32) | 1; }

// Whether the caller uses the result of the running system function.
bool nfile_result_wanted();
void nfile_set_result(pocket* p);

// The tie number in the right argument (counts min..max); right_accessor is
// left after the first element.
int32_t native_tie_check(uint64_t min_count, uint64_t max_count, bool zero_allowed);
native_tie_entry* native_tie_find(int32_t tie, bool required);
// The next element of the right argument as a 64-bit integer.
int64_t native_next_arg();
int64_t native_current_size(native_tie_entry* e);
// A pipe, socket or character device: no size or place to seek, and reads
// and writes that wait for the peer (open to a Ctrl-C).
bool native_is_stream(native_tie_entry* e);
// Writes at the tie's position; position and size move on.
void native_write(native_tie_entry* e, const void* data, uint64_t bytes);
void native_seek(native_tie_entry* e, int64_t offset);
// The tie's name as UTF-8 (at most 4 × NATIVE_NAME_MAX + 1 bytes).
void native_name_utf8(const char32_t* name, uint32_t n, char* out);
// Opens a file by its UTF-8 name below the descriptor ceiling: a higher
// descriptor is given back as EMFILE, and a file that this open created
// exclusively is removed again.
int file_open_checked(const char* name, int flags, int permission);
int native_open_descriptor(const char32_t* name, uint32_t n, uint32_t mode, uint32_t share);
void native_store_name(native_tie_entry* e, const char32_t* name, uint32_t n);
// The left argument as a file name (32-bit characters, trailing blanks dropped).
uint32_t native_file_name_arg(char32_t* out);
native_tie_entry* native_tie_find_by_name(const char32_t* name, uint32_t n);
void build_default_tables();
extern uint8_t* default_read_table;
extern uint8_t* default_write_table;

// ⎕AV indices and characters through ⎕AVU.
void av_indices_to_chars(word* slot);
void chars_to_av_indices(word* slot);

// Conversion codes of the native files and ⎕DR: the element type, -1 when unknown.
int conversion_code_type(int64_t code);

// ---- operating-system helpers (oshelp) ----
// Non-blocking byte-range lock: 0 done, 33 held elsewhere, 278 bad type,
// 256 + the system's code otherwise (158: the range is not locked).
int file_lock_range(int fd, int type, int64_t offset, int64_t length);
// Forgets the locks recorded for a descriptor that is being closed.
void file_lock_forget(int fd);
extern int flush_pending_flag;
void file_flush_marked();
// Set by every write to a file; the interpreter's sync points then flush
// what was written (file_flush_written).
extern int files_written_flag;
void file_flush_written();
// A child running "/bin/sh -c command" with its standard output on a pipe:
// the read end, or -1 (errno set). The status waits for it: its exit code.
int child_process_start(const char* command, int own_group);
int child_process_status(int read_fd);
int child_process_pid(int read_fd);

// ---- file names (fsys) ----
constexpr int FILE_NAME_CHARS = 260;
// The right argument as a name of 32-bit characters (zero-terminated) in a
// static buffer; flag 1 allows an empty name, flag 2 turns \ into /.
char32_t* file_name_from_right(int flags, int32_t message);
// The name as UTF-8 into out (room 4 × FILE_NAME_CHARS + 1); a trailing "."
// meaning "no extension" is not dropped here.
void name_to_utf8(const char32_t* name, char* out);
bool path_exists(const char* name, bool follow);
int path_type(const char* name);
inline bool utf8_encodable(uint32_t c) { return c != 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

// ---- file-name patterns (fnpattern) ----
// Compiles a pattern of n code points (at most FILE_NAME_CHARS; LIMIT ERROR
// beyond): true when it holds * or ?. A pattern that cannot be compiled
// matches nothing. One pattern lives at a time, released by glob_release or
// by any error that passes.
bool glob_compile(const char32_t* pattern, uint64_t n);
bool glob_match_if_any(const char* name_utf8);
void glob_release();
