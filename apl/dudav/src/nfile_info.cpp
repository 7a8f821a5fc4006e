// ⎕NINFO: properties of files and directories by name, by native tie or for
// every directory entry a wildcard pattern matches.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include "dirscan.h"
#include "nfile.h"
#include "nfile_fns.h"
#include "accessor.h"
#include "error.h"
#include "heap.h"
#include "root.h"
#include "si.h"
#include "structural.h"
#include "variant.h"
#include "elemread.h"

namespace {
// Answers ⎕NINFO by turning the left argument into property codes and giving one result item per
// code. The right argument leads down one of three paths: a tie number is examined through its
// descriptor, a plain name by its path, and a wildcard pattern through every matching entry of its
// directory. The first two examine the file once and build all items from that record, while the
// pattern path collects and sorts the matching paths first. Those paths are malloc memory outside
// the workspace, so an error hook frees them when an error passes while they are in use.
const char SRC[] = "qnfiles";
constexpr int32_t MSG_BAD_OPTION_VALUE = 25;
// Codes 0 to 7 are known; code_at turns all others into 8, which lands in the default case of
// file_property.
constexpr int PROPERTY_COUNT = 8;

struct ninfo_options {
    int wildcard = 0;
    int follow = 1;
};

const variant_option_entry option_table[] = {{1, 8, U"Wildcard"}, {2, 6, U"Follow"}, {0, 0, nullptr}};

void option_callback(int32_t id, word* value, void* context) {
    ninfo_options& o = *static_cast<ninfo_options*>(context);
    pocket* v = is_pocket_word(*value) ? as_pocket(*value) : nullptr;
    int64_t x;
    // Only a simple array holding the single whole number 0 or 1 passes. The null test must come
    // first, since the later tests use v.
    if (!v || pocket_kind_of(v) != KIND_SIMPLE_ARRAY || !single_whole_number(v, &x) || (x != 0 && x != 1))
        signal_error(ERR_DOMAIN, MSG_BAD_OPTION_VALUE, 0, SRC, __LINE__);
    if (id == 2) o.follow = int(x);
    else o.wildcard = int(x);
}

// What is known of one file.
struct stat_record {
    bool examined;
    bool is_link;   // a symbolic link not followed
    struct stat st;
};

void stat_by_name(const char* path, bool follow, stat_record* r) {
    r->is_link = false;
    // lstat looks at the link itself, which is the only way to notice one; when links are
    // followed, a second call replaces the record with the target's.
    r->examined = lstat(path, &r->st) == 0;
    if (!r->examined || !S_ISLNK(r->st.st_mode)) return;
    if (follow) r->examined = stat(path, &r->st) == 0;  // a link whose target is missing: not examined
    else r->is_link = true;
}

// The paths of the entries matched, kept outside the workspace; freed by the
// next call when an error left them.
char** matches = nullptr;
size_t match_count = 0, match_capacity = 0;

void matches_clear() {
    for (size_t k = 0; k < match_count; k++) free(matches[k]);
    free(matches);
    matches = nullptr;
    match_count = match_capacity = 0;
}

// On failure returns false with the list still consistent: a failed realloc leaves the old block
// in matches, and match_count grows only once the copy exists. Capacity goes 64, 128, 256 and so
// on.
bool matches_add(const char* path) {
    if (match_count == match_capacity) {
        size_t cap = match_capacity ? 2 * match_capacity : 64;
        char** m = static_cast<char**>(realloc(matches, cap * sizeof(char*)));
        if (!m) return false;
        matches = m;
        match_capacity = cap;
    }
    char* copy = strdup(path);
    if (!copy) return false;
    matches[match_count++] = copy;
    return true;
}

int compare_names(const void* a, const void* b) {
    // qsort hands over pointers to the array's elements, hence the extra level of indirection. The
    // order is by UTF-8 bytes, not by locale.
    return strcmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

pocket* text_from_utf8(const char* s) {
    size_t n = strlen(s);
    if (n == 0) return add_ref(shared_empty_char());
    // The byte count is an upper bound for the characters, so the array is made that large and cut
    // to the decoded count afterwards.
    pocket* p = pocket_alloc(ET_WCHAR32, 1, n);
    uint32_t* d = static_cast<uint32_t*>(pocket_data(p));
    uint64_t m = 0;
    for (const unsigned char* q = reinterpret_cast<const unsigned char*>(s); *q;) {
        unsigned b = *q;
        int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The mask keeps the lead byte's payload bits. For C3 A9, len is 2, the mask 0x1F leaves
        // 3, and 3 << 6 | 0x29 gives 0xE9.
        uint32_t c = len == 1 ? b : b & (0x3F >> (len - 1));
        int k = 1;
        // Testing q[k] stops a sequence cut short at the terminating zero, so q never steps past
        // the end of the string.
        for (; k < len && q[k]; k++) c = c << 6 | (q[k] & 0x3F);
        q += k;
        d[m++] = c;
    }
    pocket_shrink_to(p, m);
    squeeze_array(p);
    return p;
}

pocket* int_vector(const int32_t* v, uint64_t n) {
    pocket* p = pocket_alloc(ET_INT32, 1, n);
    memcpy(pocket_data(p), v, n * sizeof(int32_t));
    squeeze_array(p);
    return p;
}

int type_code(const stat_record& r) {
    // This test has to come first, because st describes the file only when it could be examined.
    if (!r.examined) return 0;
    if (r.is_link) return 4;
    if (S_ISDIR(r.st.st_mode)) return 1;
    if (S_ISCHR(r.st.st_mode) || S_ISBLK(r.st.st_mode) || S_ISFIFO(r.st.st_mode) || S_ISSOCK(r.st.st_mode)) return 3;
    return 2;
}

bool hidden_name(const char* path) {
    // Trailing slashes are skipped to reach the last component: "/home/.cache/" is judged by
    // ".cache" and is hidden. Stopping at n > 1 keeps "/" itself, which is not hidden.
    size_t n = strlen(path);
    while (n > 1 && path[n - 1] == '/') n--;
    size_t k = n;
    while (k > 0 && path[k - 1] != '/') k--;
    // "." and ".." are directories, not hidden files
    if (n - k == 1 && path[k] == '.') return false;
    if (n - k == 2 && path[k] == '.' && path[k + 1] == '.') return false;
    return path[k] == '.';
}

// The value of property code for a file; name is the text property 0 shows.
pocket* file_property(int32_t code, const char* name, const char* path, const stat_record& r) {
    switch (code) {
        case 0: return text_from_utf8(name);
        case 1: return scalar_int_array(type_code(r));
        case 2: {
            uint64_t size = r.examined ? uint64_t(r.st.st_size) : 0;
            // Sizes above the int32 range become a decimal scalar instead of being cut; a file
            // that could not be examined reports 0.
            return size <= 2147483647u ? scalar_int_array(int32_t(size)) : decimal_scalar_from_u64(size);
        }
        case 3: {
            // Year, month, day, hour, minute, second and millisecond, in local time. All seven
            // stay 0 when the file was not examined or the time cannot be converted.
            int32_t v[7] = {};
            struct tm t;
            time_t secs = r.st.st_mtim.tv_sec;
            if (r.examined && localtime_r(&secs, &t)) {
                v[0] = t.tm_year + 1900, v[1] = t.tm_mon + 1, v[2] = t.tm_mday, v[3] = t.tm_hour;
                v[4] = t.tm_min, v[5] = t.tm_sec, v[6] = int32_t(r.st.st_mtim.tv_nsec / 1000000);
            }
            return int_vector(v, 7);
        }
        case 4: {
            if (!r.examined) return add_ref(shared_empty_char());
            char t[24];
            snprintf(t, sizeof t, "%u", unsigned(r.st.st_uid));
            return text_from_utf8(t);
        }
        case 5: {
            if (!r.examined) return add_ref(shared_empty_char());
            char buffer[4096];
            struct passwd pw, *found = nullptr;
            // getpwuid_r returns 0 with found left null when the user has no entry, so both are
            // tested. The name points into buffer and must be copied before this block ends.
            if (getpwuid_r(r.st.st_uid, &pw, buffer, sizeof buffer, &found) != 0 || !found)
                return add_ref(shared_empty_char());
            return text_from_utf8(found->pw_name);
        }
        // Judged by name rather than path, since a tied file comes with a null path; -1 says the
        // file could not be examined.
        case 6: return scalar_int_array(r.examined ? hidden_name(name) : -1);
        case 7: {
            // A target exists only for a link that was not followed, and a tie has no path to read
            // one from; both cases give empty text.
            if (!r.is_link || !path) return add_ref(shared_empty_char());
            char target[4 * FILE_NAME_CHARS + 4];
            ssize_t n = readlink(path, target, sizeof target - 1);
            if (n < 0) return add_ref(shared_empty_char());
            // readlink does not terminate its result; the one byte held back from its size leaves
            // room for this zero.
            target[n] = 0;
            return text_from_utf8(target);
        }
        default: return add_ref(shared_empty_numeric());
    }
}

// The prototype of property code's vector over no matches.
pocket* empty_property_vector(int32_t code) {
    if (code == 0 || code == 4 || code == 5 || code == 7) {
        pocket* v = pocket_alloc(ET_NESTED, 1, 0);
        // The array has no elements, but its first word still holds the prototype, here an empty
        // character vector as the text properties give.
        static_cast<word*>(pocket_data(v))[0] = as_word(add_ref(shared_empty_char()));
        return v;
    }
    if (code == 3) {
        int32_t z[7] = {};
        // The seven zeros wait on the temps stack while the outer array is allocated, and are then
        // read back from the node. The reference passes to v, so nothing is released here.
        temps_node proto;
        temps_push(&proto, int_vector(z, 7));
        pocket* v = pocket_alloc(ET_NESTED, 1, 0);
        temps_pop(&proto);
        static_cast<word*>(pocket_data(v))[0] = proto.pocket;
        return v;
    }
    return add_ref(shared_empty_numeric());
}

// The codes of the left argument as int32 in a pocket of its shape.
pocket* property_codes() {
    // Without a left argument the only code is 0, the name.
    if (!is_pocket_word(Larg.pocket)) return scalar_int_array(0);
    accessor& a = left_accessor;
    acc_init_target_msg(&a, &Larg.pocket, ET_INT32, NM_LEFT);
    pocket* l = as_pocket(Larg.pocket);
    pocket* c = pocket_alloc_shaped(ET_INT32, pocket_rank(l), pocket_shape(l));
    int32_t* d = static_cast<int32_t*>(pocket_data(c));
    for (uint64_t k = 0; k < a.count; k++) {
        // With a single element the value is already loaded by the accessor's setup; stepping is
        // needed only for longer arguments.
        if (a.count > 1) a.routine(&a);
        d[k] = a.value.i32;
    }
    return c;
}

int32_t code_at(word codes, uint64_t k) {
    int32_t c = static_cast<const int32_t*>(pocket_data(as_pocket(codes)))[k];
    return c < 0 || c >= PROPERTY_COUNT ? PROPERTY_COUNT : c;
}

// The result array of the codes' shape, its items filled by item(k).
template <class F> void build_result(temps_node& codes, F item) {
    pocket* c = as_pocket(codes.pocket);
    uint64_t n = pocket_element_count(c);
    bool scalar = pocket_rank(c) == 0;
    temps_node r;
    temps_push(&r, pocket_alloc_shaped(ET_NESTED, pocket_rank(c), pocket_shape(c)));
    for (uint64_t k = 0; k < n; k++) {
        // The item is made before the result's data address is taken, because making it allocates.
        // Both arrays are reached through their temps nodes again in each pass.
        pocket* v = item(code_at(codes.pocket, k));
        static_cast<word*>(pocket_data(as_pocket(r.pocket)))[k] = as_word(v);
    }
    if (n == 0) static_cast<word*>(pocket_data(as_pocket(r.pocket)))[0] = as_word(add_ref(shared_empty_numeric()));
    if (scalar) {
        word v = static_cast<word*>(pocket_data(as_pocket(r.pocket)))[0];
        // Scalar codes give the item itself and not an enclosed one. It needs its own reference
        // first, or releasing the array around it would release the item too.
        add_ref(as_pocket(v));
        release_slot(&r.pocket);
        r.pocket = v;
    } else {
        nested_content_kind(&r.pocket);
    }
    temps_pop(&r);
    nfile_set_result(as_pocket(r.pocket));
}

// Every match's value of one code as a vector.
pocket* property_over_matches(int32_t code, bool follow) {
    if (match_count == 0) return empty_property_vector(code);
    temps_node v;
    temps_push(&v, pocket_alloc(ET_NESTED, 1, match_count));
    for (size_t m = 0; m < match_count; m++) {
        stat_record r;
        // Files are examined anew for each code, so 3 codes over 100 matches mean 300
        // examinations, and a file changed in between can show different states.
        stat_by_name(matches[m], follow, &r);
        pocket* x = file_property(code, matches[m], matches[m], r);
        static_cast<word*>(pocket_data(as_pocket(v.pocket)))[m] = as_word(x);
    }
    nested_content_kind(&v.pocket);
    temps_pop(&v);
    return as_pocket(v.pocket);
}

void matches_error_hook(uint32_t code);
error_hook_fn hook_before = nullptr;
void matches_error_hook(uint32_t code) {
    matches_clear();
    // The link to the previous hook is taken out and cleared before the call, so that no stale
    // hook stays behind if that call does not return.
    error_hook_fn next = hook_before;
    hook_before = nullptr;
    if (next) next(code);
}
}  // namespace

// Hidden names are listed too; full paths keep the directory as given.
static void match_visit(const char32_t*, const char32_t*, const scan_entry* e) {
    bool* full = static_cast<bool*>(e->user);
    const char* nm = e->name;
    // Once a path could not be stored, the remaining entries are passed over; quad_ninfo raises
    // the error after the scan has ended.
    if (*full || !strcmp(nm, ".") || !strcmp(nm, "..")) return;
    if (!glob_match_if_any(nm)) return;
    if (!matches_add(e->path)) *full = true;
}

void quad_ninfo() {
    ninfo_options o;
    variant_apply_options(si_top(), option_table, 1, option_callback, &o);
    matches_clear();
    temps_node codes;
    temps_push(&codes, property_codes());
    pocket* y = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    // Non-empty simple numeric arguments are tie numbers; everything else goes on to be read as a
    // file name.
    if (y && pocket_kind_of(y) == KIND_SIMPLE_ARRAY && pocket_element_count(y) &&
        (element_type_table[pocket_type(y)].class_bits & ETC_NUMERIC)) {
        int32_t tie = native_tie_check(1, 1, false);
        native_tie_entry* e = native_tie_find(tie, true);
        char name[4 * NATIVE_NAME_MAX + 4];
        native_name_utf8(e->name, e->name_length, name);
        stat_record r{};
        // Asks the open descriptor and not the name, so the answer holds for the tied file even if
        // its name has since changed. The record starts zeroed, which leaves is_link false.
        r.examined = fstat(e->descriptor, &r.st) == 0;
        bool wild = o.wildcard;
        build_result(codes, [&](int32_t code) {
            pocket* v = file_property(code, name, nullptr, r);
            if (!wild) return v;
            temps_node hold;
            temps_push(&hold, v);
            pocket* one = pocket_alloc(ET_NESTED, 1, 1);
            // With Wildcard set, each value is wrapped in a one-element vector, the shape a
            // pattern with one match gives. The array takes over the reference that hold had, and
            // hold then guards the array.
            static_cast<word*>(pocket_data(one))[0] = hold.pocket;
            hold.pocket = as_word(one);
            nested_content_kind(&hold.pocket);
            temps_pop(&hold);
            return as_pocket(hold.pocket);
        });
        temps_pop(&codes);
        release_slot(&codes.pocket);
        return;
    }
    char32_t* given = file_name_from_right(2 | 4, NM_FILE_OR_DIR);
    uint64_t chars = 0, last = 0;
    for (; given[chars]; chars++)
        if (given[chars] == U'/') last = chars + 1;
    // a pattern may hold characters no name holds: it then matches nothing;
    // a name or a directory may not
    for (uint64_t k = 0; k < (o.wildcard && given[chars - 1] != U'/' ? last : chars); k++)
        if (!utf8_encodable(given[k])) signal_error(ERR_DOMAIN, NM_FILE_OR_DIR, 0, SRC, __LINE__);
    char path[4 * FILE_NAME_CHARS + 4];
    name_to_utf8(given, path);
    size_t n = strlen(path);
    // A name ending in a slash leaves no pattern to match, so it is treated as one directory even
    // with Wildcard set.
    if (!o.wildcard || (n && path[n - 1] == '/')) {
        if (!path_exists(path, o.follow)) signal_os_file_error(errno, NM_FILE_OR_DIR, SRC, __LINE__);
        stat_record r;
        stat_by_name(path, o.follow, &r);
        build_result(codes, [&](int32_t code) { return file_property(code, path, path, r); });
        temps_pop(&codes);
        release_slot(&codes.pocket);
        return;
    }
    // a UNC-style start (//server/share/) stays with the directory
    if (chars >= 2 && given[0] == U'/' && given[1] == U'/') {
        uint64_t k = 2;
        while (k < chars && given[k] != U'/') k++;
        uint64_t share = k + 1;
        uint64_t j = share;
        while (j < chars && given[j] != U'/') j++;
        if (k == 2 || k >= chars || j == share) signal_error(ERR_DOMAIN, NM_DIR_NAME, 0, SRC, __LINE__);
    }
    char dir[4 * FILE_NAME_CHARS + 4];
    static char32_t dir_chars[FILE_NAME_CHARS + 1];
    memcpy(dir_chars, given, last * sizeof(char32_t));
    native_name_utf8(dir_chars, uint32_t(last), dir);
    size_t dir_bytes = strlen(dir);
    if (dir_bytes) {
        struct stat st;
        // stat follows links, so a link to a directory is accepted as the directory.
        if (stat(dir, &st) != 0) signal_os_file_error(errno, NM_DIR_NAME, SRC, __LINE__);
        if (!S_ISDIR(st.st_mode)) signal_error(ERR_FILE_NAME, NM_DIR_NAME, 0, SRC, __LINE__);
    }
    // The hook goes in before the pattern is compiled, since that can already raise an error. The
    // previous hook is kept to be called after ours, or put back at the end.
    hook_before = one_shot_error_hook;
    one_shot_error_hook = matches_error_hook;
    glob_compile(given + last, chars - last);
    // Opened only to learn whether the directory can be read and to report why not; the scan below
    // opens it for itself.
    DIR* d = opendir(dir_bytes ? dir : ".");
    if (!d) {
        // errno is saved at once because glob_release may change it.
        int e = errno;
        glob_release();
        signal_os_file_error(e, NM_DIR_NAME, SRC, __LINE__);
    }
    closedir(d);
    bool full = false;
    scan_directory_bytes(dir, match_visit, &full, 1);
    glob_release();
    if (full) signal_error(ERR_WS_FULL, 0, 0, SRC, __LINE__);
    // Directory order is arbitrary; sorting once here lets the vectors of all codes list the files
    // in the same order.
    if (match_count > 1) qsort(matches, match_count, sizeof(char*), compare_names);
    bool follow = o.follow;
    build_result(codes, [&](int32_t code) { return property_over_matches(code, follow); });
    // The hook stays in place while the result is built, which still reads matches, and is taken
    // out before the list is freed in the normal way.
    one_shot_error_hook = hook_before;
    hook_before = nullptr;
    matches_clear();
    temps_pop(&codes);
    release_slot(&codes.pocket);
}
