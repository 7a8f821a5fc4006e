// Script-file links: the workspace record that ties an item to a text file,
// reading and writing linked files, the table of linked items, the check
// after )LOAD and the I-beams that list links and decide script kinds.
#pragma once
#include <cstdint>
#include "pocket.h"

// ---- the link record: class-5 record, tag 0x5565, 13 words ----
constexpr uint64_t FILE_LINK_TAG = 0x5565;
constexpr int FILE_LINK_WORDS = 13;
constexpr int FL_NAME = 5;        // character vector: the path
constexpr int FL_SPARE_REF = 6;   // always empty
constexpr int FL_ENCODING = 7;    // text-file encoding code (+16 with a byte-order mark)
constexpr int FL_LINE_END = 8;    // line-end kind of the first line end (0/1: none seen)
constexpr int FL_CHECKSUM = 9;    // xor of the content's little-endian words; 0: never read
constexpr int FL_MTIME_LOW = 10;
constexpr int FL_MTIME_HIGH = 11;
constexpr int FL_RESERVED = 12;
constexpr uint64_t FILE_NAME_MAX = 260;  // characters of a path a link keeps

inline bool is_file_link(const pocket* p) { return (p->flags & 0xFFFF) == FILE_LINK_TAG; }

// A fresh link: empty name, UTF-8, CR LF, checksum 0 (counted).
pocket* file_link_new();
// A one-item nested vector holding the link (counted; the link's count moves in).
pocket* link_holder_of(pocket* link);
// The link a holder holds, or nullptr when the value is no link holder.
pocket* link_of_holder(word holder);
// The error box of a failed read or write when notes are on; n again.
int file_link_report_error(int n, unsigned flags);

// The xor of a file's content as little-endian 32-bit words (a final partial
// word padded with zeros); 0 when the file cannot be read.
uint32_t file_content_checksum(const char* path);
// The same over bytes in memory.
uint32_t bytes_checksum(const uint8_t* bytes, uint64_t n);

// Flags of the read and write operations.
constexpr unsigned LINK_NOTES = 1;     // notes and questions shown

// Reads a text file. The path (32-bit characters) is used only when the
// holder slot is empty; otherwise the link's own name is read and compared
// with its checksum. 0 with the lines (a nested vector) in *result and a new
// link in the holder slot (a link holder, counted); a positive error number;
// or -1 when the text was given up (a changed file the user declined, or any
// changed file with notes off).
int file_link_read(const char32_t* path, uint64_t length, word* holder_slot, word* result, unsigned flags);
// Writes the lines (a nested vector of character vectors) with the link's
// encoding and line end; 0 or an error number; *checksum gets the checksum
// of what was written. Declining the UTF-8 question gives -1: nothing written.
int file_link_write(pocket* link, word* lines_slot, unsigned flags, uint32_t* checksum);
// What file_link_write would refuse before writing anything (the file or
// its folder may not be written, a folder stands in its place): 0 or the
// error number, nothing reported. A write let through may still fail (a
// full disk, a character the encoding cannot hold).
int file_link_write_refusal(pocket* link);
// Whether the file changed since the link read or wrote it: checksum or
// modification time differs, or an existing file's checksum is 0.
bool link_file_changed(pocket* link, const char* path);
// The same against a reading kept elsewhere (a window's).
bool file_changed_since(const char* path, uint32_t checksum, int64_t mtime);
// After a write: the link takes the written checksum and the file's time.
void file_link_set_written(pocket* link, uint32_t checksum, const char* path);
// The link's file name as UTF-8 into buf (room bytes); its length in characters.
uint64_t file_link_path(pocket* link, char* buf, size_t room);
// The link's file name as 32-bit characters (at most 260, zero-terminated).
uint64_t file_link_name_copy(pocket* link, char32_t* out);
// The name in the slot (a character vector), made relative to the folder of
// the link's file: folder and name, as a 32-bit character vector.
void link_resolve_relative_name(pocket* link, word* name_slot);
// The modification time of a file (seconds since 1970), -1 when absent.
int64_t file_mtime(const char* path);

// ---- linked items ----
// Marks what a fix made from a file as linked: a function record, or the
// lines pocket that the namespaces of a script share as their source.
// first/count: the item's lines in the file (count 0: the whole file);
// node: the name that holds a function (0 for a script's lines).
void linked_item_register(word item, word holder, int64_t first, int64_t count, word node = 0);
// After a fix from a linked window: the name's new function or script
// stays tied to the file (the holder slot's link). False when the name
// holds neither.
bool link_after_fix(pocket* node, word* holder_slot, int64_t first, int64_t count);
// The entries of the node held in node_slot go, and a function it holds no
// longer names the file as its source.
void linked_items_drop(word* node_slot);
// A script's lines given way to new ones: its entries follow them.
void linked_items_follow(word old_item, word new_item);
// Lines of the file of the holder in holder_slot moved by delta from `from`
// on: the entries of its other items (not the node in except_slot) that lie
// there follow them, and so does the source reference of a function fixed
// from that file. Both slots are ones the compactor sees.
void linked_items_shift(word* holder_slot, word* except_slot, int64_t from, int64_t delta);
// The table: a nested vector of (item holder first count node), or 0.
word linked_items_table();
// Drops the entries of items that only the table still holds.
void linked_items_prune();
// Every live link record, the last found first (a nested vector, counted).
pocket* live_link_records();

// ---- services of the session (empty in console mode) ----
// The questions the file code asks; the answer, or the default below when
// no session is there to ask.
enum link_question : int {
    LQ_CREATE_MISSING = 1,  // Yes 1 / No 0; default No
    LQ_ENCODE_UTF8 = 2,     // Yes 1 / No 0; default Yes
    LQ_FILE_CHANGED = 3,    // 100 keep the new text, 101 new path in *new_path, 0 none; default 100
};
extern int (*link_question_hook)(int question, const char32_t* path, int64_t old_mtime, char32_t* new_path);
// A note for the status line ("Read content from ..."); an error box text.
extern void (*link_note_hook)(const char16_t* text);
extern void (*link_error_hook)(const char16_t* text);

// Run by )LOAD once the workspace is in place: reports linked files that
// are gone or changed.
void links_check_after_load();

// ---- script kinds ----
// Kinds (the editor's object-kind bits) and syntax modes a text is taken as.
constexpr int SK_FUNCTION = 1, SK_NESTED = 16, SK_CHARVEC = 128, SK_NAMESPACE = 256, SK_CLASS = 512,
              SK_INTERFACE = 1024, SK_MULTIPLE = 16384;
constexpr int SYNTAX_NONE = 0, SYNTAX_APL = 1, SYNTAX_JSON = 2, SYNTAX_XML = 3;
// Decides the kind and syntax of lines (a nested vector of character
// vectors); whether a line decided (else 16 and 0).
bool lines_script_kind(pocket* lines, int* kind, int* syntax);
// Whether a line of text parses as a defined function's header; the name's
// start and length when it does.
bool header_line_name(const char32_t* s, uint64_t n, uint64_t* name_at, uint64_t* name_length);

// ⎕FIX of "file://": reads the file (name without the prefix) as lines into
// *lines with a new link holder in *holder. 0, or an error number; kind out
// is the script kind, or 0 when nothing decided. A text of no code kind is
// DOMAIN ERROR naming the file.
int script_file_load(const char32_t* name, uint64_t n, word* lines, word* holder, int* kind);

// Edit-only start: the file is held with an advisory lock for this process;
// a second process on the same file ends at once with code 0.
void edit_only_open_file(const char32_t* path, uint64_t n);
// The start-up's part: false when another process already edits the file.
bool edit_only_start(const char16_t* path);
// Whether the program was started to edit one file.
bool edit_only_active();
// At first entry: opens the pending file in an editor.
void edit_only_first_entry();
// The lock itself: 1 taken (or a file not there yet), 0 held elsewhere, -1 other failure.
int edit_only_lock(const char* path);
void edit_only_unlock();
// Opens an editor on a file by path (the session fills it).
extern void (*session_edit_file_hook)(const char32_t* path, uint64_t n);

// ---- file-backed variables: a name whose value is read from a file ----
// Placeholder (kind 10, sub-kind 0x1D) of 8 words: word 4 flags (bit 0),
// word 6 the name node, word 7 the link (both counted).
constexpr uint64_t FILE_BACKED_FLAGS = 0x1DA;
constexpr int FBV_WORDS = 8;
inline bool is_file_backed(word v) {
    return is_pocket_word(v) && (as_pocket(v)->flags & 0xFFFF) == FILE_BACKED_FLAGS;
}
// The file's path becomes a name of the root namespace whose value is the
// file: returns its node (not counted), nullptr without a link. Done when
// an editor opens a file by its path (edit_file_read).
pocket* file_backed_variable_bind(const char32_t* path, uint64_t n, word holder);
// A copy of file-backed value v for the name in slot node: a placeholder
// of its own naming that node, with v's link (counted).
pocket* file_backed_variable_copy(word v, const word* node);
// After the file of the path was written through the link in the holder
// slot: the file-backed variable of that name, if any, takes what the write
// left (checksum, time, encoding, line end), so that its next use reads the
// new text without asking whether the file changed.
void file_backed_variable_written(const char32_t* path, uint64_t n, word* holder_slot);
// The value of a file-backed variable in the slot: the file's lines, read now.
void linked_variable_value(word* slot);
