// The one directory walker: every listing of a directory hands its entries
// to a visitor of its caller through scan_directory.
#pragma once
#include <cstddef>

constexpr size_t SCAN_PATH_BYTES = 4096;  // the system's path limit
constexpr size_t SCAN_NAME_BYTES = 255;   // and its name limit

struct scan_entry {
    void* user;          // as given to scan_directory
    const char* path;    // the full path as the system takes it (UTF-8)
    const char* name;    // the entry's name, UTF-8
    unsigned char type;  // readdir's d_type; DT_UNKNOWN when the system does not say
};
// full path and name are zero-terminated code points, valid until the visitor
// returns. A visitor may signal an APL error: the scan closes the directory
// and the error goes on to the caller.
using scan_visitor = void (*)(const char32_t* full_path, const char32_t* name, const scan_entry* entry);

// Lists one directory ("" the current one: full paths are then bare names);
// a directory that cannot be read lists nothing. Names beginning with "."
// other than "." and ".." are hidden; names that are not UTF-8 are passed
// over. LIMIT ERROR beyond the system's limits.
void scan_directory(const char32_t* directory, scan_visitor visit, void* user, int include_hidden);
// The same for a directory given as UTF-8 bytes.
void scan_directory_bytes(const char* directory, scan_visitor visit, void* user, int include_hidden);
