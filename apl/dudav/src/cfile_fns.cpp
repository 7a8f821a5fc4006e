// Component files: the system functions. Each parses its arguments, makes
// the tie current, begins access, checks the access matrix, works and
// commits; explicit results only where the caller uses them.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "dirscan.h"
#include "cfile.h"
#include "elemread.h"
#include "error.h"
#include "event.h"
#include "evaluator.h"
#include "extsearch.h"
#include "heap.h"
#include "names.h"
#include "ibeam.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "structural.h"
#include "sysvars.h"
#include "text.h"
#include "variant.h"
#include "xvar.h"
#include "utf8form.h"

namespace {

const char SRC[] = "cfile";
// The largest 32-bit signed integer: tie numbers and passnumbers are checked against it as doubles
// before they are cast to int32_t.
constexpr double MAX_TIE = 2147483647.0;

// ---- arguments ----
bool numeric_type(unsigned t) {
    // Character and nested types are not on the list. The callers use it to turn them away before
    // reading elements as numbers.
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64 || t == ET_FLOAT64;
}

// The numbers of a simple numeric scalar or vector of min to max items.
int numbers(word arg, int32_t message, int min, int max, double* out) {
    pocket* p = is_pocket_word(arg) ? as_pocket(arg) : nullptr;
    if (!p || !pocket_is_array(p)) cf_error(ERR_DOMAIN, message, __LINE__);
    if (pocket_rank(p) > 1) cf_error(ERR_RANK, message, __LINE__);
    uint64_t n = pocket_element_count(p);
    // An empty array passes whatever its element type, so '' is reported by the length test below
    // and not as a wrong type.
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || (n && !numeric_type(pocket_type(p))))
        cf_error(ERR_DOMAIN, message, __LINE__);
    if (n < uint64_t(min) || n > uint64_t(max)) cf_error(ERR_LENGTH, message, __LINE__);
    for (uint64_t i = 0; i < n; i++) out[i] = element_double(pocket_data(p), pocket_type(p), i, 0);
    // The count tells the caller whether the optional items were given; out is filled only up to
    // it.
    return int(n);
}

// Zero is let through for the functions that open a file, which afterwards report the number found
// in the tie record. The range is tested on the double, before the cast.
int32_t tie_value(double x, bool zero_allowed) {
    if (x != std::floor(x) || x < (zero_allowed ? 0 : 1) || x > MAX_TIE) cf_error(ERR_DOMAIN, CM_BAD_TIE, __LINE__);
    return int32_t(x);
}
// Unlike a tie number, a passnumber may be zero or negative.
int32_t pass_value(double x) {
    if (x != std::floor(x) || x < -MAX_TIE || x > MAX_TIE) cf_error(ERR_DOMAIN, CM_BAD_PASSNUMBER, __LINE__);
    return int32_t(x);
}

// Makes the tie current: the passnumber given with it.
int32_t select_tie(uint32_t operation, int32_t message, int with_second, double* second) {
    double v[3];
    // with_second is 0 or 1 and shifts the passnumber by one place. With it set, 3 7 is tie 3 and
    // second number 7, and 3 7 ¯5 adds passnumber ¯5; without it, 3 ¯5 is the tie and its
    // passnumber.
    int n = numbers(Rarg.pocket, message, 1 + with_second, 2 + with_second, v);
    int32_t tie = tie_value(v[0], false);
    // Handed back unchecked, because it is a component number for some callers and a count for
    // ⎕FDROP.
    if (with_second) *second = v[1];
    int32_t pass = n == 2 + with_second ? pass_value(v[1 + with_second]) : 0;
    tie_record* t = cf_tie_find(tie);
    if (!t) cf_error(EN_TIE, CM_TIE_NOT_IN_USE, __LINE__);
    // From here the cf_ functions work on this tie. The callers rely on that and begin access
    // without naming it.
    cf_tie = t;
    t->operation = operation;
    cf_current_pass = pass;
    return pass;
}

// The tie must be current and access begun, as the range comes from its header. With first
// component 3 and next component 8, 3 to 7 pass and 8 is an index error; a fraction is a domain
// error.
uint32_t component_value(double x) {
    if (x != std::floor(x) || x < 0 || x > 4294967295.0) cf_error(ERR_DOMAIN, CM_BAD_COMPONENT, __LINE__);
    uint32_t c = uint32_t(x);
    if (c < cf_tie->h.first_component || c >= cf_tie->h.next_component) cf_error(EN_INDEX, CM_NO_SUCH, __LINE__);
    return c;
}

// Takes over the caller's reference to p, so the caller must not release it as well.
void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}
// Gives the tie number when the caller uses the result; otherwise no array is made.
void shy_tie_result(int32_t tie) {
    if (cf_result_used()) set_result(scalar_int_array(tie));
}
}  // namespace

// Numbers as the narrowest array that holds them: integers while they fit
// 32 bits, else floating point.
pocket* cf_number_vector(const double* v, uint64_t n) {
    bool ints = true;
    // One number that does not fit turns the whole vector to floating point: 1 2.5 and 1
    // 3000000000 both become doubles.
    for (uint64_t i = 0; i < n; i++) ints &= v[i] == std::floor(v[i]) && std::fabs(v[i]) <= 2147483647.0;
    pocket* p = pocket_alloc(ints ? ET_INT32 : ET_FLOAT64, 1, n);
    for (uint64_t i = 0; i < n; i++) {
        if (ints) static_cast<int32_t*>(pocket_data(p))[i] = int32_t(v[i]);
        else static_cast<double*>(pocket_data(p))[i] = v[i];
    }
    // Narrows the array further where the values allow it, so the type that comes out can be
    // smaller than the one allocated.
    squeeze_array(p);
    return p;
}

namespace {
pocket* number_vector(const double* v, int n) { return cf_number_vector(v, uint64_t(n)); }

// One microsecond is 0.00006 sixtieths of a second, and the fraction is cut off: 1 s and 510000
// microseconds give 90.6, so 90.
double sixtieths(uint64_t seconds, uint64_t micros) {
    return double(uint64_t((double(seconds) * 1000000.0 + double(micros)) * 0.00006));
}

// ---- options given with ⍠ ----
struct create_options {
    int b, c, j, u, z, span;
    int given_c;
};
// The ids are the cases of create_option.
const variant_option_entry create_option_names[] = {
    {1, 1, U"J"}, {2, 1, U"C"}, {3, 1, U"Z"}, {4, 1, U"S"}, {5, 1, U"U"}, {6, 1, U"B"}, {0, 0, nullptr},
};
// One whole number of a numeric type. Up to 1e15 a double holds whole numbers exactly, so the cast
// keeps the value.
int64_t option_number(word* value) {
    pocket* p = is_pocket_word(*value) ? as_pocket(*value) : nullptr;
    if (!p || pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_element_count(p) != 1 || !numeric_type(pocket_type(p)))
        cf_error(ERR_DOMAIN, CM_VARIANT_VALUE, __LINE__);
    double x = element_double(pocket_data(p), pocket_type(p), 0, 0.5);
    if (x != std::floor(x) || std::fabs(x) > 1e15) cf_error(ERR_DOMAIN, CM_VARIANT_VALUE, __LINE__);
    return int64_t(x);
}
// Checks the options one at a time and stores them; checked_type judges the combination once they
// have been applied.
void create_option(int32_t id, word* value, void* context) {
    auto* o = static_cast<create_options*>(context);
    int64_t v = option_number(value);
    switch (id) {
        case 0:
        case 1:
            if (v < 0 || v > 3) cf_error(ERR_DOMAIN, CM_JOURNALING, __LINE__);
            o->j = int(v);
            // Case 0 brings checksums along with a nonzero journaling level, while J itself
            // changes the level alone.
            if (id == 0 && v) o->c = 1;
            break;
        case 2:
            if (v < 0 || v > 1) cf_error(ERR_DOMAIN, CM_CHECKSUMMING, __LINE__);
            o->c = int(v);
            break;
        case 3:
            if (v < 0 || v > 1) cf_error(ERR_DOMAIN, CM_COMPRESSION, __LINE__);
            o->z = int(v);
            break;
        case 4:
            // 64 is the one value accepted, and there is nothing to store for it.
            if (v != 64) cf_error(ERR_DOMAIN, CM_SPAN, __LINE__);
            break;
        case 5:
            if (v < 0 || v > 1) cf_error(ERR_DOMAIN, CM_PROPERTY_VALUE, __LINE__);
            o->u = int(v);
            break;
        case 6:
            if (v < 0 || v > 1) cf_error(ERR_DOMAIN, CM_TRANSACTION_LEVEL, __LINE__);
            o->b = int(v);
            break;
        default: break;
    }
}

// The property rules; the type code of the combination.
int checked_type(const create_options& o, bool small = false) {
    // These three rules apply both to new files and to ⎕FPROPS: journaling 2 and 3 need checksums,
    // compression needs journaling or checksums, and transactions need both and a large file.
    if (o.j >= 2 && !o.c) cf_error(ERR_DOMAIN, CM_NEEDS_CHECKSUMS, __LINE__);
    if (o.z && !o.j && !o.c) cf_error(ERR_DOMAIN, CM_NO_COMPRESSION, __LINE__);
    if (o.b && (!o.j || !o.c || small)) cf_error(ERR_DOMAIN, CM_NOT_TRANSACTIONED, __LINE__);
    // Checksums and journaling 1 on a large file give 8 + 4 + 1 = 13; transactions make it 29.
    int code = cfile_type_code(o.b * 16 + (small ? 0 : 8) + o.c * 4 + o.j);
    if (code < 0) signal_error(ERR_INTERNAL, 0, 0, SRC, __LINE__);
    return code;
}

// Starts from the type the default I-beams have set. Its size flag is dropped, since checked_type
// chooses the large kind by itself. U starts on and Z off.
void default_options(create_options* o) {
    int b, l, c, j;
    cfile_type_flags(cfile_create_type, &b, &l, &c, &j);
    *o = {b, c, j, 1, 0, 64, 0};
}

struct tie_options {
    int frozen, concurrent, read_only;
};
const variant_option_entry tie_option_names[] = {
    {1, 6, U"Frozen"}, {2, 10, U"Concurrent"}, {3, 8, U"ReadOnly"}, {0, 0, nullptr},
};
// All three options are switches, so one test for 0 or 1 covers them before the id picks the
// field.
void tie_option(int32_t id, word* value, void* context) {
    auto* o = static_cast<tie_options*>(context);
    int64_t v = option_number(value);
    if (v != 0 && v != 1) cf_error(ERR_DOMAIN, CM_VARIANT_VALUE, __LINE__);
    if (id == 1) o->frozen = int(v);
    else if (id == 2) o->concurrent = int(v);
    else if (id == 3) o->read_only = int(v);
}

// ---- tying ----
void tie_file(uint32_t operation, int share) {
    tie_options o{0, 0, 0};
    variant_apply_options(si_top(), tie_option_names, 0, tie_option, &o);
    // Concurrent is turned into a third kind of share, 2, which ⎕FERASE and ⎕FRENAME refuse. It is
    // allowed just where ⎕FTIE was used with Frozen.
    if (o.concurrent) {
        if (share != 0 || !o.frozen)
            signal_error(ERR_DOMAIN, CM_VARIANT, 0, SRC, __LINE__,
                         u": 'Concurrent' option is only valid with 'Frozen', exclusively tied, files");
        share = 2;
    }
    double v[2];
    int n = numbers(Rarg.pocket, CM_TIE_RIGHT, 1, 2, v);
    // Zero passes here, and the number reported at the end is taken from the tie record.
    int32_t tie = tie_value(v[0], true);
    int32_t pass = n == 2 ? pass_value(v[1]) : 0;
    // A type of 0 opens an existing file, where ⎕FCREATE gives a type code. The new tie is current
    // afterwards.
    cf_open(operation, 0, share, 0, tie, 0, Larg.pocket);
    tie_record* t = cf_tie;
    t->passnumber = pass;
    t->read_only_option = uint8_t(o.read_only);
    if (o.frozen) {
        // A tie that is read-only already keeps its own nonzero value; otherwise freezing makes it
        // read-only.
        t->frozen = 1, t->read_only = t->read_only ? t->read_only : 1;
        // a frozen tie reads the committed state: the header at 0
        t->switched = 0, t->header_base = 0, t->header_stale = 1;
    }
    cf_begin_access(0);
    if (t->h.transaction_level > 1) cf_error(EN_ACCESS, CM_TXN_TYPE, __LINE__);
    // A header shorter than this tie's layout is extended in place. That needs write access, so a
    // read-only tie is refused, and a shared tie leaves the header as it is.
    if (t->extended && t->h.header_length < t->header_size) {
        if (t->read_only) cf_error(EN_ACCESS, CM_CONVERT, __LINE__);
        if (t->share != 1) {
            t->h.header_length = t->header_size;
            t->header_dirty = 1;
        }
    }
    // An exclusive tie asks for bit 2 of the access matrix, a shared one passes -1.
    cf_check_access(share == 1 ? -1 : 2, pass);
    cf_commit(0);
    // Cleared after the access check has passed, so an error before this point still finds the tie
    // marked as being opened.
    cf_opening = nullptr;
    shy_tie_result(t->tie_number);
}

}  // namespace

// ⎕FCREATE
void quad_fcreate() {
    create_options o;
    // The defaults must be in place before the options are applied, because an option overwrites
    // just its own field.
    default_options(&o);
    variant_apply_options(si_top(), create_option_names, 1, create_option, &o);
    int type = checked_type(o);
    double v[2];
    int n = numbers(Rarg.pocket, CM_CREATE_RIGHT, 1, 2, v);
    int32_t tie = tie_value(v[0], true);
    // A second item may repeat the component width, which can only be 64.
    if (n == 2 && v[1] != 64) cf_error(ERR_DOMAIN, CM_SPAN, __LINE__);
    pocket* l = is_pocket_word(Larg.pocket) ? as_pocket(Larg.pocket) : nullptr;
    word name = Larg.pocket;
    uint64_t limit = 0;
    // A nested left argument is the name with a size limit; a simple one is the name itself and
    // the limit stays 0.
    if (l && pocket_kind_of(l) == KIND_NESTED_ARRAY) {
        if (pocket_rank(l) > 1) cf_error(ERR_RANK, CM_CREATE_LEFT, __LINE__);
        if (pocket_element_count(l) != 2) cf_error(ERR_LENGTH, CM_CREATE_LEFT, __LINE__);
        word* items = static_cast<word*>(pocket_data(l));
        name = items[0];
        double x;
        numbers(items[1], CM_CREATE_LEFT, 1, 1, &x);
        if (x != std::floor(x) || x < 0 || x > 1.8e19) cf_error(ERR_DOMAIN, CM_FILE_SIZE, __LINE__);
        // 0 passes as no limit, while 1 to 303 is refused as a limit too small for a file.
        if (x >= 1 && x <= 303) cf_error(EN_FULL, CM_FILE_SIZE, __LINE__);
        limit = uint64_t(x);
    }
    // Creates the file and makes its tie current. The settings below are made in the tie's header
    // in memory and reach the file with cf_write_header.
    cf_open(149, type, 0, limit, tie, 0, name);
    tie_record* t = cf_tie;
    if (!o.u) t->h.arch &= uint8_t(~4);
    if (o.z) t->h.property_word |= 1;
    t->h.transaction_level = uint64_t(o.b);
    // Cleared before the header is written, so that the written header is that of a finished file.
    t->creating = 0;
    cf_write_header();
    cf_opening = nullptr;
    // The name of the file just made is kept until its header has been written, and is forgotten
    // from here on.
    cf_created_name[0] = 0;
    shy_tie_result(t->tie_number);
}

// The second number is the share: 0 ties the file exclusively, 1 in the line below ties it shared.
void quad_ftie() { tie_file(163, 0); }
void quad_fstie() { tie_file(162, 1); }

// ⎕FUNTIE
void quad_funtie() {
    pocket* p = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!p || !pocket_is_array(p)) cf_error(ERR_DOMAIN, CM_BAD_TIE, __LINE__);
    if (pocket_rank(p) > 1) cf_error(ERR_RANK, CM_BAD_TIE, __LINE__);
    uint64_t n = pocket_element_count(p);
    // The type is looked at when there are items, so an empty array of whatever type reaches the
    // branch below.
    if (n && (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || !numeric_type(pocket_type(p))))
        cf_error(ERR_DOMAIN, CM_BAD_TIE, __LINE__);
    // An empty argument names no tie: the files are flushed and the result is an empty vector.
    if (n == 0) {
        cf_untie_all(0);
        cf_flush_all();
        if (cf_result_used()) set_result(pocket_alloc(ET_INT32, 1, 0));
        return;
    }
    temps_node out;
    // Room for every number asked for; it is cut down to the k that were untied.
    temps_push(&out, pocket_alloc(ET_INT32, 1, n));
    uint64_t k = 0;
    for (uint64_t i = 0; i < n; i++) {
        // The argument is fetched again in each round, so no pointer into it is kept across
        // cf_untie.
        p = as_pocket(Rarg.pocket);
        double x = element_double(pocket_data(p), pocket_type(p), i, 0);
        // Numbers that cannot be ties, or are not in use, are skipped without an error: 3 9 with
        // only 3 tied gives a result of just 3. A number given twice finds no tie the second time
        // and appears once.
        if (x != std::floor(x) || x < 1 || x > MAX_TIE) continue;
        tie_record* t = cf_tie_find(int32_t(x));
        if (!t) continue;
        cf_untie(t);
        static_cast<int32_t*>(pocket_data(as_pocket(out.pocket)))[k++] = int32_t(x);
    }
    temps_pop(&out);
    pocket* r = as_pocket(out.pocket);
    pocket_shrink_to(r, k);
    // The length is set after the storage has been cut, so the vector describes exactly the
    // numbers that were stored.
    r->w[0] = k;
    if (cf_result_used()) set_result(r);
    else release_slot(&out.pocket);
}

// ⎕FERASE
void quad_ferase() {
    int32_t pass = select_tie(151, CM_TIE_RIGHT, 0, nullptr);
    tie_record* t = cf_tie;
    // Erasing needs an exclusive tie; shared and concurrent ones are turned away before the file
    // is touched.
    if (t->share == 1) cf_error(EN_ACCESS, CM_EXCLUSIVE, __LINE__);
    if (t->share == 2) cf_error(EN_ACCESS, CM_READ_ONLY, __LINE__);
    if (cf_transaction_id && t->suspended && t->transactions) cf_error(EN_ACCESS, 289, __LINE__);
    cf_begin_access(0);
    cf_check_access(4, pass);
    cf_commit(0);
    char name[1040];
    cf_resolve_existing(Larg.pocket, name, sizeof name);
    // The name on the left must resolve to the very file that is tied, which guards against
    // erasing by a mistaken tie number.
    if (strcmp(name, t->name) != 0) cf_error(EN_NAME, CM_MISMATCH, __LINE__);
    // Kept for the result, as the tie is given up before the file goes.
    int32_t tie = t->tie_number;
    cf_untie(t);
    for (int attempt = 0;; attempt++) {
        if (unlink(name) == 0) break;
        int e = errno;
        // Up to 25 tries with 24 pauses of 100 ms, about 2.4 seconds, before the error is raised.
        // A file that is already gone is reported at once, as waiting cannot help.
        if (e == ENOENT || attempt >= 24) cf_os_error(EN_ACCESS, CM_DELETE, e, __LINE__);
        usleep(100000);
    }
    shy_tie_result(tie);
}

// ⎕FRENAME
void quad_frename() {
    int32_t pass = select_tie(155, CM_TIE_RIGHT, 0, nullptr);
    tie_record* t = cf_tie;
    if (t->share == 1) cf_error(EN_ACCESS, CM_EXCLUSIVE, __LINE__);
    if (t->share == 2) cf_error(EN_ACCESS, CM_READ_ONLY, __LINE__);
    cf_begin_access(0);
    cf_check_access(128, pass);
    cf_commit(0);
    char name[1040];
    cf_name_from_arg(Larg.pocket, name, sizeof name, cf_default_extension());
    // An early and clear error for the common case. The rename itself must still refuse an
    // existing name, since one can appear after this test.
    if (access(name, F_OK) == 0) cf_error(EN_NAME, CM_EXISTS, __LINE__);
    // Changes still held in memory go to the file before it gets its new name.
    cf_write_back(false);
    // an existing target is never replaced, also not one made meanwhile
    int r = renameat2(AT_FDCWD, t->name, AT_FDCWD, name, RENAME_NOREPLACE);
    // EINVAL is the answer of file systems that do not know the flag. A hard link keeps the rule
    // there, since link fails with EEXIST when the name exists, and the old name is removed only
    // after the link has been made.
    if (r != 0 && errno == EINVAL) {
        r = link(t->name, name);
        if (r == 0) unlink(t->name);
    }
    // EEXIST from either way of renaming is reported as a name error, like the early test;
    // anything else is a failed rename.
    if (r != 0) cf_os_error(errno == EEXIST ? EN_NAME : EN_ACCESS, errno == EEXIST ? CM_EXISTS : CM_RENAME, errno,
                            __LINE__);
    // The open descriptor still leads to the same file, so just the name in the tie has to follow.
    memcpy(t->name, name, sizeof name);
    shy_tie_result(t->tie_number);
}

// ⎕FSIZE
void quad_fsize() {
    int32_t pass = select_tie(160, CM_TIE_RIGHT, 0, nullptr);
    tie_record* t = cf_tie;
    cf_begin_access(0);
    cf_check_access(-1, pass);
    // First component, next component, size of the file and size limit. A stored limit of 0 is
    // shown like no limit, as all ones. The values are gathered before the access ends.
    double v[4] = {double(t->h.first_component), double(t->h.next_component), double(cf_file_size()),
                   double(t->h.size_limit ? t->h.size_limit : CF_ALL_ONES)};
    cf_commit(0);
    set_result(number_vector(v, 4));
}

// ⎕FPROPS
void quad_fprops() {
    int32_t pass = select_tie(210, CM_TIE_RIGHT, 0, nullptr);
    tie_record* t = cf_tie;
    pocket* l = is_pocket_word(Larg.pocket) ? as_pocket(Larg.pocket) : nullptr;
    if (!l || !pocket_is_array(l)) cf_error(ERR_DOMAIN, CM_PROPS_LEFT, __LINE__);
    // Reads the tie as it is at the moment of the call, so the setting branch below must call it
    // before it changes anything.
    auto value_of = [t](uint32_t letter) -> int {
        switch (letter) {
            case U'B': return t->transactions;
            case U'C': return t->checksums;
            case U'E': return t->swap;
            case U'J': return t->journaling;
            case U'S': return t->small ? 32 : 64;
            case U'U': return (t->h.arch >> 2) & 1;
            case U'Z': return int(t->h.property_word & 1);
            default: cf_error(ERR_DOMAIN, CM_PROPERTY, __LINE__);
        }
    };
    // A simple character argument asks for values, one for each letter; 'JC' gives the journaling
    // level and the checksum switch in that order. A nested argument sets them.
    if (pocket_kind_of(l) == KIND_SIMPLE_ARRAY) {
        unsigned type = pocket_type(l);
        if (type != ET_CHAR8 && type != ET_WCHAR8 && type != ET_WCHAR16 && type != ET_WCHAR32)
            cf_error(ERR_DOMAIN, CM_PROPS_LEFT, __LINE__);
        if (pocket_rank(l) > 1) cf_error(ERR_RANK, CM_PROPS_LEFT, __LINE__);
        cf_begin_access(0);
        cf_check_access(1, pass);
        uint64_t n = pocket_element_count(l);
        temps_node out;
        temps_push(&out, pocket_alloc(ET_INT32, 1, n));
        for (uint64_t i = 0; i < n; i++) {
            // The argument is read from its register again, because the result was allocated after
            // l was fetched.
            uint32_t c = pocket_char(as_pocket(Larg.pocket), i);
            static_cast<int32_t*>(pocket_data(as_pocket(out.pocket)))[i] = value_of(c);
        }
        cf_commit(0);
        temps_pop(&out);
        squeeze_array(as_pocket(out.pocket));
        set_result(as_pocket(out.pocket));
        return;
    }
    // setting: (letter value) pairs; one pair may come unnested
    if (cf_transaction_id && !t->suspended && t->transactions) cf_error(EN_ACCESS, 289, __LINE__);
    if (t->read_only_option) cf_error(EN_ACCESS, CM_READ_ONLY, __LINE__);
    if (pocket_rank(l) > 1) cf_error(ERR_RANK, CM_PROPS_LEFT, __LINE__);
    uint64_t n = pocket_element_count(l);
    word* items = static_cast<word*>(pocket_data(l));
    // Tells 'J' 1 from a list of two pairs: here the first item is one character, whereas in ('J'
    // 1)('C' 1) it is itself nested.
    bool single = n == 2 && is_pocket_word(items[0]) && pocket_kind_of(as_pocket(items[0])) == KIND_SIMPLE_ARRAY &&
                  pocket_element_count(as_pocket(items[0])) == 1 &&
                  pocket_type(as_pocket(items[0])) != ET_NESTED &&
                  !numeric_type(pocket_type(as_pocket(items[0])));
    uint64_t pairs = single ? 1 : n;
    uint32_t letters[8];
    int64_t values[8];
    // Guards the two arrays of eight. Five letters can be set, so more than eight pairs cannot all
    // be valid and different.
    if (pairs > 8) cf_error(ERR_DOMAIN, CM_DUPLICATED, __LINE__);
    for (uint64_t k = 0; k < pairs; k++) {
        pocket* pair = single ? l : (is_pocket_word(items[k]) ? as_pocket(items[k]) : nullptr);
        if (!pair || pocket_kind_of(pair) != KIND_NESTED_ARRAY) cf_error(ERR_DOMAIN, CM_PROPS_LEFT, __LINE__);
        if (pocket_rank(pair) > 1) cf_error(ERR_RANK, CM_PROPS_LEFT, __LINE__);
        if (pocket_element_count(pair) != 2) cf_error(ERR_LENGTH, CM_PROPS_LEFT, __LINE__);
        word* pv = static_cast<word*>(pocket_data(pair));
        pocket* letter = is_pocket_word(pv[0]) ? as_pocket(pv[0]) : nullptr;
        if (!letter || pocket_kind_of(letter) != KIND_SIMPLE_ARRAY || pocket_element_count(letter) != 1 ||
            numeric_type(pocket_type(letter)))
            cf_error(ERR_DOMAIN, CM_PROPS_LEFT, __LINE__);
        letters[k] = pocket_char(letter, 0);
        double x;
        numbers(pv[1], CM_PROPS_LEFT, 1, 1, &x);
        // A fraction becomes -1, which every range test further down refuses with the message of
        // its own property.
        values[k] = x == std::floor(x) ? int64_t(x) : -1;
        for (uint64_t j = 0; j < k; j++)
            if (letters[j] == letters[k]) cf_error(ERR_DOMAIN, CM_DUPLICATED, __LINE__);
    }
    // Begins with what the file has now, so properties not named take part in the rules too: J 2
    // alone is refused on a file without checksums.
    create_options o{t->transactions, t->checksums, t->journaling, (t->h.arch >> 2) & 1,
                     int(t->h.property_word & 1), 64, 0};
    bool structure = false;
    for (uint64_t k = 0; k < pairs; k++) {
        int64_t v = values[k];
        // E and S can be asked for but not set, so they fall to the default and are errors here.
        switch (letters[k]) {
            case U'B': if (v < 0 || v > 1) cf_error(ERR_DOMAIN, CM_TRANSACTION_LEVEL, __LINE__); o.b = int(v); break;
            case U'C': if (v < 0 || v > 1) cf_error(ERR_DOMAIN, CM_CHECKSUMMING, __LINE__); o.c = int(v); break;
            case U'J': if (v < 0 || v > 3) cf_error(ERR_DOMAIN, CM_JOURNALING, __LINE__); o.j = int(v); break;
            case U'U': if (v < 0 || v > 1) cf_error(ERR_DOMAIN, CM_PROPERTY_VALUE, __LINE__); o.u = int(v); break;
            case U'Z': if (v < 0 || v > 1) cf_error(ERR_DOMAIN, CM_COMPRESSION, __LINE__); o.z = int(v); break;
            default: cf_error(ERR_DOMAIN, CM_PROPERTY, __LINE__);
        }
        // Z and U just change header bits; the other letters change the type of the file.
        if (letters[k] != U'Z') structure |= letters[k] != U'U';
    }
    // Called for its checks, before access begins and before anything is changed.
    int type = checked_type(o, t->small);
    // A shared tie may name B, C or J as long as the value stays the same; a real change needs an
    // exclusive tie.
    if (t->share == 1 && structure &&
        (o.b != t->transactions || o.c != t->checksums || o.j != t->journaling))
        cf_error(ERR_DOMAIN, CM_EXCLUSIVE, __LINE__);
    (void)type;
    cf_begin_access(1);
    cf_check_access(8192, pass);
    temps_node out;
    temps_push(&out, pocket_alloc(ET_INT32, 1, pairs));
    // The old values are collected while the tie still has them, since they are the result.
    for (uint64_t k = 0; k < pairs; k++)
        static_cast<int32_t*>(pocket_data(as_pocket(out.pocket)))[k] = value_of(letters[k]);
    // Checksums and journaling need the extended header, so it is made before either is switched
    // on.
    if ((o.c || o.j) && !t->extended) cf_extend_header();
    // adding checksums marks the tie checksummed as it goes: the file type
    // follows what was asked, not what the tie says afterwards
    bool type_changes = o.c != t->checksums || o.j != t->journaling || o.b != t->transactions;
    if (o.c && !t->checksums) {
        // A file without a creation stamp gets one now, with the present user and time standing
        // for both creation and last update.
        if (!t->extended || !t->h.created_seconds) {
            uint64_t sec, us;
            cf_now(&sec, &us);
            t->h.creator = t->h.updater = cf_effective_user();
            t->h.created_seconds = t->h.updated_seconds = sec;
            t->h.created_micros = t->h.updated_micros = us;
        }
        // each rewritten record is journaled when the file is or will be
        cf_add_checksums(t->journaling || o.j);
    }
    if (type_changes) {
        // the records keep what they have: turning checksums off leaves
        // their trailers, which readers pass over
        cf_write_back(false);
        // Comes after the write-back, so what was changed under the old type is in the file before
        // the type changes.
        cf_set_file_type(o.j, o.c, o.b);
    }
    if (o.u) t->h.arch |= 4;
    else t->h.arch &= uint8_t(~4);
    if (o.z) t->h.property_word |= 1;
    else t->h.property_word &= ~1u;
    t->header_dirty = 1;
    cf_commit(1);
    // A file without a journal gets its extended header written at once, after the commit.
    if (!t->journaling && t->extended) cf_write_header();
    // the previous values are an explicit result, shown when not used
    temps_pop(&out);
    squeeze_array(as_pocket(out.pocket));
    set_result(as_pocket(out.pocket));
}

// ⎕FNUMS and ⎕FNAMES
void quad_fnums() {
    // Counted first and then filled in the same order over the same table, so the vector has
    // exactly the room needed.
    uint64_t n = 0;
    for (auto& t : cf_ties) n += t.tie_number > 0;  // an external variable's tie is -1
    pocket* p = pocket_alloc(ET_INT32, 1, n);
    uint64_t k = 0;
    for (auto& t : cf_ties)
        if (t.tie_number > 0) static_cast<int32_t*>(pocket_data(p))[k++] = t.tie_number;
    squeeze_array(p);
    set_result(p);
}

void quad_fnames() {
    // Ties of external variables, numbered -1, are listed here although ⎕FNUMS leaves them out, so
    // the rows match its numbers only when there are none of them.
    uint64_t n = 0, width = 0;
    for (auto& t : cf_ties)
        if (t.tie_number) {
            n++;
            uint64_t w = 0;
            // Counts characters and not bytes: bytes of the form 10xxxxxx continue a character, so
            // the two bytes of é count as one.
            for (const char* c = t.name; *c; c++) w += (uint8_t(*c) & 0xC0) != 0x80;
            if (w > width) width = w;
        }
    // With no ties the result is a matrix of 0 rows and 0 columns.
    pocket* p = pocket_alloc_matrix(ET_WCHAR32, n, n ? width : 0);
    uint32_t* d = static_cast<uint32_t*>(pocket_data(p));
    uint64_t row = 0;
    for (auto& t : cf_ties) {
        if (!t.tie_number) continue;
        uint64_t col = 0;
        const uint8_t* s = reinterpret_cast<const uint8_t*>(t.name);
        while (*s) {
            uint32_t c = *s++;
            // The first byte tells how many more belong to the character, and the mask below keeps
            // its share of the bits. The loop after it also stops at the terminating zero, so a
            // name cut short does not run over its end.
            int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            c &= more == 3 ? 7 : more == 2 ? 15 : more == 1 ? 31 : 127;
            for (; more && *s; more--) c = c << 6 | (*s++ & 63);
            d[row * width + col++] = c;
        }
        // Shorter names are filled with blanks to the width of the longest.
        for (; col < width; col++) d[row * width + col] = U' ';
        row++;
    }
    squeeze_array(p);
    set_result(p);
}

// ⎕FAPPEND
void quad_fappend() {
    int32_t pass = select_tie(148, CM_TIE_RIGHT, 0, nullptr);
    tie_record* t = cf_tie;
    if (t->read_only_option) cf_error(EN_ACCESS, CM_READ_ONLY, __LINE__);
    // The 1 begins access for writing; the functions that just read pass 0.
    cf_begin_access(1);
    cf_check_access(8, pass);
    cf_header& h = t->h;
    // Checked once access has begun and before anything is stored, so a full file is not changed.
    if (h.next_component >= CF_MAX_COMPONENT) cf_error(EN_FULL, CM_MAX_COMPONENT, __LINE__);
    uint32_t slot = cf_slot(h.next_component);
    // The index must have a place for the slot before the record's address can be entered.
    cf_index_grow_check(slot);
    temps_node packed;
    temps_push(&packed, nullptr);
    // If compression applies, packed holds what is stored, else the argument itself. The global
    // flag is reset after the store so that it affects this one record.
    cf_compress_next = cf_compress_for_file(&Larg.pocket, &packed.pocket);
    uint64_t a = cf_store_component(cf_compress_next ? &packed.pocket : &Larg.pocket, slot, nullptr);
    cf_compress_next = 0;
    temps_pop(&packed);
    release_slot(&packed.pocket);
    // Inside a transaction the index blocks leading to the slot are made the transaction's own
    // before the insert changes them.
    txn_copy_path(slot);
    cf_index_insert(a, slot);
    // The number is the one the component was stored under; the header already points at the next.
    uint32_t number = h.next_component++;
    t->header_dirty = 1;
    cf_commit(1);
    // Component numbers are unsigned 32-bit, so the result is built from 64 bits and not as a
    // signed int.
    if (cf_result_used()) set_result(int_scalar_from_u64(number));
}

// ⎕FREPLACE
void quad_freplace() {
    double c;
    int32_t pass = select_tie(158, CM_COMPONENT_RIGHT, 1, &c);
    tie_record* t = cf_tie;
    if (t->read_only_option) cf_error(EN_ACCESS, CM_READ_ONLY, __LINE__);
    cf_begin_access(1);
    cf_check_access(16, pass);
    // The range is known once access has begun, so the number is checked here and not with the
    // arguments.
    uint32_t number = component_value(c);
    uint32_t slot = cf_slot(number);
    // True when the record still belongs to the committed state of a transaction. Such a record
    // must be neither written over nor freed, or a rollback would have nothing to return to.
    bool committed = txn_copy_on_write(slot) != 0;
    uint64_t old = cf_index_lookup(slot);
    if (!old) cf_error(EN_DAMAGED, CM_SEEK, __LINE__);
    // the record is written over or freed: one of another component is damage
    cf_read_component(old, nullptr, nullptr, 0, number);
    // Taken before anything is written, because it is the size to give back when the record moves.
    uint64_t old_size = cf_record_size(old);
    temps_node packed;
    temps_push(&packed, nullptr);
    cf_compress_next = cf_compress_for_file(&Larg.pocket, &packed.pocket);
    word* value = cf_compress_next ? &packed.pocket : &Larg.pocket;
    uint64_t new_size = cf_record_bytes(value);
    bool done = false;
    // A record of the same size is rewritten in place, and its index entry stays as it is.
    // cf_write_component can answer 0, and then the record is stored anew like one of another
    // size.
    if (old_size == new_size && !committed) done = cf_write_component(old, value, slot, 1, nullptr, nullptr) != 0;
    if (!done) {
        uint64_t a = cf_store_component(value, slot, nullptr);
        // The index points to the new record before the old one is freed, so it does not lead to
        // free space in between.
        cf_index_set(slot, a);
        // a record the committed state still reads stays until the transaction ends
        if (!committed) cf_free_space(old, old_size);
    }
    cf_compress_next = 0;
    temps_pop(&packed);
    release_slot(&packed.pocket);
    cf_commit(1);
    if (cf_result_used()) set_result(int_scalar_from_u64(number));
}

// ⎕FREAD
void quad_fread() {
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    // A nested argument reads a list of components in one call: tie, component numbers and an
    // optional passnumber, as in 3 (1 4 2). The result has one item per number, in the order
    // given.
    if (r && pocket_kind_of(r) == KIND_NESTED_ARRAY) {
        if (pocket_rank(r) > 1) cf_error(ERR_RANK, CM_COMPONENT_RIGHT, __LINE__);
        uint64_t n = pocket_element_count(r);
        if (n < 2 || n > 3) cf_error(ERR_LENGTH, CM_COMPONENT_RIGHT, __LINE__);
        word* items = static_cast<word*>(pocket_data(r));
        double x;
        numbers(items[0], CM_BAD_TIE, 1, 1, &x);
        int32_t tie = tie_value(x, false);
        int32_t pass = 0;
        if (n == 3) {
            numbers(items[2], CM_BAD_PASSNUMBER, 1, 1, &x);
            pass = pass_value(x);
        }
        pocket* list = is_pocket_word(items[1]) ? as_pocket(items[1]) : nullptr;
        if (!list || pocket_kind_of(list) != KIND_SIMPLE_ARRAY) cf_error(ERR_DOMAIN, CM_BAD_COMPONENT, __LINE__);
        if (pocket_rank(list) > 1) cf_error(ERR_RANK, CM_BAD_COMPONENT, __LINE__);
        uint64_t count = pocket_element_count(list);
        if (count && !numeric_type(pocket_type(list))) cf_error(ERR_DOMAIN, CM_BAD_COMPONENT, __LINE__);
        tie_record* t = cf_tie_find(tie);
        if (!t) cf_error(EN_TIE, CM_TIE_NOT_IN_USE, __LINE__);
        cf_tie = t;
        // Returns before access begins, since nothing has to be read from the file.
        if (!count) {
            set_result(pocket_alloc(ET_INT32, 1, 0));
            return;
        }
        temps_node numbers_held, out, item;
        // A reference of its own keeps the list alive for the whole loop, and the loop fetches it
        // through this node.
        temps_push(&numbers_held, add_ref(list));
        temps_push(&out, pocket_alloc(ET_NESTED, 1, count));
        // Unfilled items must be zero, because an error in the middle of the loop leaves a result
        // that is only partly filled.
        memset(pocket_data(as_pocket(out.pocket)), 0, count * sizeof(word));
        temps_push(&item, nullptr);
        cf_begin_access(0);
        cf_check_access(1, pass);
        // One access spans the list, so the items come from one state of the file. A bad number
        // anywhere in it is an error, and there is no partial result.
        for (uint64_t i = 0; i < count; i++) {
            pocket* l = as_pocket(numbers_held.pocket);
            uint32_t number = component_value(element_double(pocket_data(l), pocket_type(l), i, 0.5));
            uint64_t a = cf_index_lookup(cf_slot(number));
            if (!a) cf_error(EN_DAMAGED, CM_SEEK, __LINE__);
            cf_read_component(a, &item.pocket, nullptr, 0, number);
            static_cast<word*>(pocket_data(as_pocket(out.pocket)))[i] = item.pocket;
            // The value now belongs to the result; emptying the slot keeps it from being released
            // a second time.
            item.pocket = 0;
        }
        cf_commit(0);
        temps_pop(&item);
        temps_pop(&out);
        temps_pop(&numbers_held);
        release_slot(&numbers_held.pocket);
        // Settles what kind of array the items make up together. It works on the slot and may
        // change it, so the result is taken from there afterwards.
        nested_content_kind(&out.pocket);
        release_register(Rslt);
        Rslt.pocket = out.pocket;
        return;
    }
    double c;
    int32_t pass = select_tie(157, CM_COMPONENT_RIGHT, 1, &c);
    cf_begin_access(0);
    cf_check_access(1, pass);
    uint32_t number = component_value(c);
    uint64_t a = cf_index_lookup(cf_slot(number));
    if (!a) cf_error(EN_DAMAGED, CM_SEEK, __LINE__);
    temps_node value;
    temps_push(&value, nullptr);
    // The 1 ends the access with the read, so this path has no cf_commit, while the list above
    // passes 0 and commits after its loop.
    cf_read_component(a, &value.pocket, nullptr, 1, number);
    temps_pop(&value);
    release_register(Rslt);
    Rslt.pocket = value.pocket;
}

// ⎕FDROP
void quad_fdrop() {
    double c;
    int32_t pass = select_tie(150, CM_COUNT_RIGHT, 1, &c);
    tie_record* t = cf_tie;
    if (c != std::floor(c) || std::fabs(c) > 4294967295.0) cf_error(ERR_DOMAIN, CM_BAD_COUNT, __LINE__);
    if (t->read_only_option) cf_error(EN_ACCESS, CM_READ_ONLY, __LINE__);
    cf_begin_access(1);
    cf_check_access(32, pass);
    cf_header& h = t->h;
    int64_t count = int64_t(c);
    // A positive count drops from the front, a negative one from the end. Zero drops nothing but
    // still goes through the access checks.
    uint64_t magnitude = uint64_t(count < 0 ? -count : count);
    if (magnitude > uint64_t(h.next_component - h.first_component)) cf_error(EN_INDEX, CM_TOO_FEW, __LINE__);
    // The lowest number that will go, for the result. With components 1 to 10, ¯3 gives 11 - 3 = 8
    // and so 8 9 10, while 3 gives 1 2 3.
    uint32_t first = count >= 0 ? h.first_component : uint32_t(h.next_component - magnitude);
    // The stamp of the last update changes when something is dropped, and only an extended header
    // has room for it.
    if (magnitude && t->extended) {
        uint64_t s, us;
        cf_now(&s, &us);
        h.updater = cf_effective_user(), h.updated_seconds = s, h.updated_micros = us;
    }
    temps_node out;
    temps_push(&out, nullptr);
    // The numbers are put together before the drop, as the header moves while the components go.
    // They start as doubles, which hold every 32-bit component number, and are then narrowed.
    if (cf_result_used()) {
        out.pocket = as_word(pocket_alloc(ET_FLOAT64, 1, magnitude));
        for (uint64_t i = 0; i < magnitude; i++) static_cast<double*>(pocket_data(as_pocket(out.pocket)))[i] = first + i;
        squeeze_array(as_pocket(out.pocket));
    }
    // a record that another component's entry leads to is not freed: such an
    // index is refused before anything is dropped
    for (uint64_t i = 0; i < magnitude; i++) {
        cf_check_interrupt();
        // Visits the components in the order in which the second loop will drop them.
        uint32_t number = uint32_t(count > 0 ? h.first_component + i : h.next_component - 1 - i);
        uint64_t a = cf_index_lookup(cf_slot(number));
        // No value is wanted: the read is made for its check that the record belongs to this
        // number.
        if (a) cf_read_component(a, nullptr, nullptr, 0, number);
    }
    for (uint64_t i = 0; i < magnitude; i++) {
        cf_check_interrupt();
        // Takes the component at the edge in each round. No i is needed, because the header has
        // moved on by one since the last round.
        uint32_t number = count > 0 ? h.first_component : h.next_component - 1;
        uint32_t slot = cf_slot(number);
        bool committed = txn_copy_on_write(slot) != 0;
        uint64_t record = cf_index_clear(slot, count > 0 ? 15 : 0);
        // A record that the committed state of a transaction still reads is left in place.
        if (record && !committed) cf_free_record(record);
        // From the front, the first component and the first slot advance together, so the
        // components that stay keep their slots.
        if (count > 0) h.first_component++, h.first_slot++;
        else h.next_component--;
        t->header_dirty = 1;
        // Inside a transaction the index keeps its depth.
        if (!txn_in_progress()) cf_index_shrink();
        // In a journaled file each dropped component is an update of its own, so an interrupt
        // between two leaves the earlier ones dropped and the file consistent.
        if (t->journaling) journal_write_record();
    }
    // A journaled file has written its records in the loop, so the commit has nothing more to
    // write for it.
    cf_commit(!t->journaling);
    temps_pop(&out);
    if (out.pocket) set_result(as_pocket(out.pocket));
}

// ⎕FRDCI
void quad_frdci() {
    double c;
    int32_t pass = select_tie(156, CM_COMPONENT_RIGHT, 1, &c);
    cf_begin_access(0);
    cf_check_access(512, pass);
    uint32_t number = component_value(c);
    uint64_t a = cf_index_lookup(cf_slot(number));
    if (!a) cf_error(EN_DAMAGED, CM_SEEK, __LINE__);
    uint8_t header[CF_RECORD_HEADER];
    // Only the header is wanted, so no slot is given for the value; the number lets the read check
    // that the record is the right one.
    cf_read_component(a, nullptr, header, 0, number);
    cf_commit(0);
    uint32_t low, high, user, seconds, micros;
    // The length is stored in two halves, at bytes 0 and 8. A high half of 1 and a low half of 16
    // make 4294967312, to which the size of the record's header is added. User, seconds and
    // microseconds follow at 12, 16 and 20.
    memcpy(&low, header, 4), memcpy(&high, header + 8, 4), memcpy(&user, header + 12, 4);
    memcpy(&seconds, header + 16, 4), memcpy(&micros, header + 20, 4);
    // A stored user of 0xFFFFFFF is shown as 0.
    double v[3] = {double((uint64_t(high) << 32 | low) + cf_record_header_size(cf_tie)), double(user == 0xFFFFFFF ? 0 : user),
                   sixtieths(seconds, micros)};
    set_result(number_vector(v, 3));
}

// ⎕FHIST
void quad_fhist() {
    int32_t pass = select_tie(215, CM_TIE_RIGHT, 0, nullptr);
    tie_record* t = cf_tie;
    cf_begin_access(0);
    cf_check_access(16384, pass);
    // Starts as zeros, which is the whole answer for a file without an extended header. The last
    // four values stay zero in every case.
    double v[10] = {};
    cf_header& h = t->h;
    if (t->extended) {
        v[0] = h.created_seconds ? double(t->owner) : 0;
        v[1] = sixtieths(h.created_seconds, h.created_micros);
        // Without an access matrix the second row repeats the creation; with one, the user and
        // time come from the header of the matrix's record.
        v[2] = v[0], v[3] = v[1];
        if (h.access_address) {
            uint8_t header[CF_RECORD_HEADER];
            cf_read_component(h.access_address, nullptr, header, 0);
            uint32_t user, seconds, micros;
            memcpy(&user, header + 12, 4), memcpy(&seconds, header + 16, 4), memcpy(&micros, header + 20, 4);
            v[2] = user, v[3] = sixtieths(seconds, micros);
        }
        v[4] = double(h.updater), v[5] = sixtieths(h.updated_seconds, h.updated_micros);
    }
    cf_commit(0);
    pocket* p = number_vector(v, 10);
    temps_node hold;
    temps_push(&hold, p);
    // The matrix gets the type the vector was narrowed to, because the data is copied as bytes.
    // The vector is held meanwhile and fetched again after the allocation.
    pocket* m = pocket_alloc_matrix(pocket_type(as_pocket(hold.pocket)), 5, 2);
    p = as_pocket(hold.pocket);
    memcpy(pocket_data(m), pocket_data(p), 10 * element_type_table[pocket_type(p)].bytes);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    set_result(m);
}

// ⎕FSTAC and ⎕FRDAC
void quad_fstac() {
    int32_t pass = select_tie(161, CM_TIE_RIGHT, 0, nullptr);
    // Read before the store, so the result does not depend on which tie is current afterwards.
    int32_t tie = cf_tie->tie_number;
    quad_fstac_store(pass);
    shy_tie_result(tie);
}
void quad_frdac() {
    // The result is left to quad_frdac_read; only the arguments are handled here.
    int32_t pass = select_tie(154, CM_TIE_RIGHT, 0, nullptr);
    quad_frdac_read(pass);
}

// ⎕FHOLD
// One item of ⎕FHOLD's argument as a number: a simple numeric scalar of a
// nested argument; false for any other item.
static bool hold_item_number(word w, double* x) {
    if (!is_pocket_word(w)) return false;
    pocket* q = as_pocket(w);
    // The rank must be 0: a one-item vector is not taken as a number, so a caller that finds no
    // name in it either reports an error.
    if (pocket_kind_of(q) != KIND_SIMPLE_ARRAY || pocket_rank(q) || !numeric_type(pocket_type(q))) return false;
    *x = element_double(pocket_data(q), pocket_type(q), 0, 0.5);
    return true;
}

// A namespace reference among the ties: nothing here asks a space for a tie,
// so it names none.
static bool is_space_item(word w) {
    return is_pocket_word(w) && !pocket_is_array(as_pocket(w)) && space_of_ref(w);
}

// UTF-8 text as characters; names that are not valid UTF-8 are passed over.
static bool utf8_next(const uint8_t*& s, uint32_t* out) {
    uint32_t c = *s++;
    // Continuation bytes and bytes from F8 up cannot begin a character and give -1.
    int more = c >= 0xF8 ? -1 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : c >= 0x80 ? -1 : 0;
    if (more < 0) return false;
    c &= more == 3 ? 7 : more == 2 ? 15 : more == 1 ? 31 : 127;
    for (int i = 0; i < more; i++) {
        // The terminating zero is not a continuation byte, so a sequence cut short at the end of
        // the text fails here and is not read past.
        if ((*s & 0xC0) != 0x80) return false;
        c = c << 6 | (*s++ & 63);
    }
    static const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
    // Refuses a value written with more bytes than it needs, such as C0 80, whose value 0 is below
    // the least of 0x80 for two bytes. Surrogates and values above 10FFFF are refused as well.
    if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
    *out = c;
    return true;
}

void quad_fhold() {
    if (is_space_item(Rarg.pocket)) cf_error(EN_TIE, 0, __LINE__);
    pocket* p = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!p || !pocket_is_array(p)) cf_error(ERR_DOMAIN, CM_HOLD_RIGHT, __LINE__);
    unsigned rank = pocket_rank(p);
    if (rank > 2) cf_error(ERR_RANK, CM_HOLD_RIGHT, __LINE__);
    // For a vector or scalar each element is a column without a passnumber; a matrix sets its own
    // number of columns below.
    uint64_t n = pocket_element_count(p), columns = n;
    bool two_rows = false;
    if (rank == 2) {
        if (p->w[0] != 1 && p->w[0] != 2) cf_error(ERR_LENGTH, CM_HOLD_RIGHT, __LINE__);
        columns = p->w[1];
        // The second row holds the passnumbers. In 2 3⍴1 2 3 0 5 0, tie 2 has the element at 3 + 1
        // = 4, which is 5.
        two_rows = p->w[0] == 2;
    }
    // a nested argument may name external variables among its tie numbers
    bool nested = pocket_kind_of(p) == KIND_NESTED_ARRAY;
    if (n && !nested && (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || !numeric_type(pocket_type(p))))
        cf_error(ERR_DOMAIN, CM_HOLD_RIGHT, __LINE__);
    // Tested before the loop, since ties and passes have just CF_TIES places.
    if (columns > CF_TIES) cf_error(EN_TIE, CM_TIE_NOT_IN_USE, __LINE__);
    tie_record* ties[CF_TIES];
    int32_t passes[CF_TIES];
    for (uint64_t k = 0; k < columns; k++) {
        p = as_pocket(Rarg.pocket);  // a name's lookup may allocate
        double x = 0;
        bool named = false;
        if (!nested) {
            x = element_double(pocket_data(p), pocket_type(p), k, 0.5);
        } else if (!hold_item_number(static_cast<word*>(pocket_data(p))[k], &x)) {
            word w = static_cast<word*>(pocket_data(p))[k];
            if (is_space_item(w)) cf_error(EN_TIE, 0, __LINE__);
            pocket* q = is_pocket_word(w) ? as_pocket(w) : nullptr;
            // What is not a number must be a name, given as a simple character scalar or vector.
            if (!q || !pocket_is_array(q) || !is_simple_char_array(q) || pocket_rank(q) > 1)
                cf_error(ERR_DOMAIN, CM_HOLD_RIGHT, __LINE__);
            // the name, resolved as ⎕XT resolves it, must hold an external variable
            ties[k] = xvar_tie_of_name(w);
            if (!ties[k]) cf_error(EN_TIE, 0, __LINE__);
            // The tie is known already, so the number test is passed over; the -1 of an external
            // variable would fail it.
            named = true;
        }
        if (!named) {
            if (x != std::floor(x) || x < 1 || x > MAX_TIE) cf_error(ERR_DOMAIN, CM_BAD_TIE, __LINE__);
            ties[k] = cf_tie_find(int32_t(x));
            if (!ties[k]) cf_error(EN_TIE, CM_TIE_NOT_IN_USE, __LINE__);
        }
        // Without a second row, and for a first row alone, the passnumber is 0.
        passes[k] = 0;
        if (two_rows) {
            double y = 0;
            if (!nested) y = element_double(pocket_data(p), pocket_type(p), columns + k, 0.5);
            else if (!hold_item_number(static_cast<word*>(pocket_data(p))[columns + k], &y))
                cf_error(ERR_DOMAIN, CM_HOLD_RIGHT, __LINE__);
            passes[k] = pass_value(y);
        }
    }
    // Called once the whole argument has been resolved, so an error in a later item leaves the
    // present holds untouched.
    cf_take_holds(ties, passes, columns);
    if (cf_result_used()) {
        release_register(Rslt);
        // The result is the argument itself. Two registers then share it, which is why a reference
        // is added.
        Rslt.pocket = Rarg.pocket;
        if (is_pocket_word(Rslt.pocket)) add_ref(as_pocket(Rslt.pocket));
    }
}
static pocket* utf8_text(const char* text) {
    // Decodes twice, first to count and then to fill. Both passes stop at the same place, so text
    // after a malformed sequence is left out.
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    uint64_t n = 0;
    uint32_t c;
    while (*s && utf8_next(s, &c)) n++;
    pocket* p = pocket_alloc(ET_WCHAR32, 1, n);
    s = reinterpret_cast<const uint8_t*>(text);
    for (uint64_t i = 0; i < n; i++) {
        utf8_next(s, &c);
        static_cast<uint32_t*>(pocket_data(p))[i] = c;
    }
    squeeze_array(p);
    return p;
}

// Whether the file carries a component-file header; probes never block.
static bool component_file_probe(const char* path) {
    // O_NONBLOCK keeps the open from waiting on a pipe that nobody writes to.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    uint8_t head[2];
    bool listed = false;
    // Only a regular file is read. One shorter than two bytes fails the pread test and is not
    // listed.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && pread(fd, head, 2, 0) == 2 && head[0] == CF_MAGIC) {
        int b, l, c, j;
        // The second byte is the type code, and its size flag decides the least length: 64 bytes
        // for a large file, 44 for a small one.
        if (head[1] >= 1 && head[1] <= 24 && cfile_type_flags(head[1], &b, &l, &c, &j))
            listed = st.st_size >= (l ? 64 : 44);
    }
    close(fd);
    return listed;
}

// Shared by the two scans of one ⎕FLIB: count is set in the first, while k is the next row to fill
// in the second.
struct flib_pass {
    int pass;
    uint64_t count, k;
};

// Pass 0 counts the component files, pass 1 fills the rows (an entry that
// went meanwhile leaves a blank row).
static void flib_visit(const char32_t*, const char32_t*, const scan_entry* e) {
    flib_pass* f = static_cast<flib_pass*>(e->user);
    // Files that appeared since the count have no row and are left out.
    if (f->pass && f->k >= f->count) return;
    if (!component_file_probe(e->path)) return;
    if (!f->pass) {
        f->count++;
        return;
    }
    // names without an extension end in '.', so that tying them adds none
    char path[SCAN_PATH_BYTES + 2];
    strcpy(path, e->path);
    // Looks at the name alone, because a dot in a directory's name would otherwise pass for an
    // extension.
    if (!strchr(e->name, '.')) strcat(path, ".");
    pocket* name = utf8_text(path);
    // The list is reached through the result register in each call, as utf8_text has just
    // allocated.
    word* items = static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)));
    release_slot(&items[f->k]);  // the blank row it replaces
    items[f->k++] = as_word(name);
}

// ⎕FLIB: the component files of a directory.
void quad_flib() {
    pocket* p = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!p || !pocket_is_array(p)) cf_error(ERR_DOMAIN, CM_FILENAME, __LINE__);
    if (pocket_rank(p) > 1) cf_error(ERR_RANK, CM_FILENAME, __LINE__);
    uint64_t n = pocket_element_count(p);
    // At most 258 characters of up to 4 bytes each make 1032 bytes, which fit in dir together with
    // the terminating zero.
    if (n >= 259) cf_error(ERR_LIMIT, CM_FILENAME, __LINE__);
    char dir[1040];
    size_t at = 0;
    for (uint64_t k = 0; k < n; k++) {
        uint32_t c = pocket_kind_of(p) == KIND_SIMPLE_ARRAY ? pocket_char(p, k) : 0;
        // A zero character ends the name. For an argument that is not simple c is 0 at once, so
        // the name is empty.
        if (!c) break;
        // a surrogate's bytes would name another folder
        if (!utf8_scalar(c)) cf_error(EN_NAME, CM_FILENAME, __LINE__);
        at += utf8_encode_char(c, dir + at);
    }
    dir[at] = 0;
    flib_pass f{0, 0, 0};
    scan_directory_bytes(dir, flib_visit, &f, 0);
    uint64_t count = f.count;
    if (count) {
        pocket* list = pocket_alloc(ET_NESTED, 1, count);
        word* items = static_cast<word*>(pocket_data(list));
        // Each row starts as an empty text with a reference of its own, so rows the second scan
        // does not reach are valid blanks.
        for (uint64_t i = 0; i < count; i++) items[i] = as_word(add_ref(shared_empty_char()));
        release_register(Rslt);
        // The list lies in the result register during the second scan, which is where flib_visit
        // looks for it.
        Rslt.pocket = as_word(list);
        f.pass = 1;
        scan_directory_bytes(dir, flib_visit, &f, 0);
    }
    if (!count) {
        // No component files give a character matrix of 0 rows and 0 columns.
        set_result(pocket_alloc_matrix(ET_CHAR8, 0, 0));
        return;
    }
    temps_node list;
    temps_push(&list, nullptr);
    // The list is moved, not copied: the reference passes from the result register to the argument
    // register, where mix_nested finds it and turns the list of names into a matrix.
    list.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    temps_pop(&list);
    release_register(Rarg);
    Rarg.pocket = list.pocket;
    mix_nested(0);
}

// ---- I-beams ----
namespace {

double single_number(int32_t message) {
    double x;
    pocket* p = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    // A missing number or several are length errors. The rank limit is left to numbers, which
    // refuses a matrix even with a single element.
    if (!p || !pocket_is_array(p) || pocket_element_count(p) != 1) cf_error(ERR_LENGTH, message, __LINE__);
    numbers(pocket_rank(p) ? Rarg.pocket : Rarg.pocket, message, 1, 1, &x);
    return x;
}

void ibeam_check_on_read() {
    double x = single_number(CM_OPTION_VALUE);
    if (x != 0 && x != 1) cf_error(ERR_DOMAIN, CM_OPTION_VALUE, __LINE__);
    // The old setting is the result, so a caller can put it back later.
    int previous = cf_check_on_read;
    cf_check_on_read = int(x);
    set_result(scalar_int_array(previous));
}
// The width is fixed: 64 is accepted and returned, and nothing is stored.
void ibeam_default_span() {
    double x = single_number(CM_OPTION_VALUE);
    if (x != 64) cf_error(ERR_DOMAIN, CM_OPTION_VALUE, __LINE__);
    set_result(scalar_int_array(64));
}
// One body for both defaults: which is 0 for checksums and 1 for journaling. The other flags are
// taken from the present default, so changing one leaves the other alone.
void default_change(int which) {
    double x = single_number(which ? CM_JOURNALING : CM_CHECKSUMMING);
    int b, l, c, j;
    cfile_type_flags(cfile_create_type, &b, &l, &c, &j);
    int previous = which ? j : c;
    if (x != std::floor(x) || x < 0 || x > (which ? 3 : 1))
        cf_error(ERR_DOMAIN, which ? CM_JOURNALING : CM_CHECKSUMMING, __LINE__);
    if (which) j = int(x);
    else c = int(x);
    int code = cfile_type_code(b * 16 + 8 + c * 4 + j);
    // A combination without a type code is refused before the default is touched, so
    // cfile_create_type is a valid type throughout.
    if (code < 0) cf_error(ERR_DOMAIN, CM_NEEDS_CHECKSUMS, __LINE__);
    cfile_create_type = uint8_t(code);
    set_result(scalar_int_array(previous));
}
void ibeam_default_c() { default_change(0); }
void ibeam_default_j() { default_change(1); }
// The width, the checksum switch and the journaling level, in that order, decoded from the same
// type that default_options uses.
void ibeam_defaults() {
    int b, l, c, j;
    cfile_type_flags(cfile_create_type, &b, &l, &c, &j);
    double v[3] = {64, double(c), double(j)};
    set_result(number_vector(v, 3));
}
void ibeam_user_override() {
    pocket* p = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (p && pocket_is_array(p) && pocket_rank(p) > 0) cf_error(ERR_RANK, CM_OPTION_VALUE, __LINE__);
    double x;
    numbers(Rarg.pocket, CM_OPTION_VALUE, 1, 1, &x);
    if (x != std::floor(x) || x < 0 || x > 4294967295.0) cf_error(ERR_DOMAIN, CM_OPTION_VALUE, __LINE__);
    uint32_t previous = cf_user_override;
    cf_user_override = uint32_t(x);
    // Resets what the ties remember of the access matrix, so permissions worked out for the former
    // user do not carry on.
    for (auto& t : cf_ties) t.access_serial = 0;
    set_result(int_scalar_from_u64(previous));
}
void ibeam_flag_none() {
    double x = single_number(CM_OPTION_VALUE);
    (void)x;
    // The argument is checked for its form alone; the answer is -1 whatever its value.
    if (cf_result_used()) set_result(scalar_int_array(-1));
}
void ibeam_flag_empty() {
    single_number(CM_OPTION_VALUE);
    // An empty vector, whatever valid number is given.
    set_result(pocket_alloc(ET_INT32, 1, 0));
}
// Free-space sizes along the rightmost path of one tree.
void ibeam_free_sizes() {
    double tree;
    pocket* l = is_pocket_word(Larg.pocket) ? as_pocket(Larg.pocket) : nullptr;
    if (!l || !pocket_is_array(l) || pocket_element_count(l) != 1) cf_error(ERR_LENGTH, CM_TREE_NUMBER, __LINE__);
    numbers(Larg.pocket, CM_TREE_NUMBER, 1, 1, &tree);
    if (tree != 0 && tree != 1) cf_error(ERR_LENGTH, CM_TREE_NUMBER, __LINE__);
    int32_t pass = select_tie(0, CM_TIE_RIGHT, 0, nullptr);
    (void)pass;
    tie_record* t = cf_tie;
    cf_begin_access(0);
    double v[130];
    int n = 0;
    uint64_t a = tree ? t->h.free_by_size : t->h.free_by_address;
    uint64_t size_of_file = cf_file_size();
    // At most 128 nodes are followed, which keeps within v and ends the walk even if the tree's
    // links run in a circle.
    while (a && n < 128) {
        uint64_t* w = cf_node_get(a, 0);
        uint64_t size = w[4];
        // The tail is marked by a size that reaches up to all ones and is shown as its distance
        // from the end of the file, which is negative: a tail at 4096 in a file of 4160 bytes
        // gives ¯64.
        v[n++] = a + size == CF_ALL_ONES ? double(int64_t(a - size_of_file)) : double(size);
        // Every node belongs to both trees: words 1 and 2 link it by address, words 5 and 6 by
        // size. The path goes right where it can, else left.
        uint64_t r = tree ? w[6] : w[2], left = tree ? w[5] : w[1];
        a = r ? r : left;
    }
    cf_commit(0);
    set_result(number_vector(v, n));
}
void ibeam_transaction_id() {
    pocket* p = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!p || !pocket_is_array(p) || pocket_element_count(p) != 1) cf_error(ERR_LENGTH, 244, __LINE__);
    double x;
    numbers(pocket_rank(p) > 1 ? Rarg.pocket : Rarg.pocket, 244, 1, 1, &x);
    if (x != std::floor(x) || x < -9.3e18 || x > 1.8446744073709552e19) cf_error(ERR_DOMAIN, 244, __LINE__);
    // A negative ID is taken as its 64-bit pattern, so ¯1 becomes all ones. 2^64 also becomes all
    // ones, because it does not fit the cast.
    uint64_t v = x < 0 ? uint64_t(int64_t(x)) : x >= 1.8446744073709552e19 ? CF_ALL_ONES : uint64_t(x);
    uint64_t previous = cf_transaction_id;
    // a new ID makes every tie take part again
    if (v != previous)
        for (auto& t : cf_ties) t.suspended = 0;
    cf_transaction_id = v;
    // Returned as a decimal number, since a double would lose digits of IDs above 2^53.
    if (cf_result_used()) set_result(decimal_scalar_from_u64(previous));
}
void ibeam_transaction_state() {
    select_tie(0, CM_TIE_RIGHT, 0, nullptr);
    tie_record* t = cf_tie;
    // An empty update brings the tie into the state of the present transaction ID before its state
    // is reported.
    if (t->transactions) {
        cf_begin_access(1);
        cf_commit(1);
    }
    if (cf_result_used()) set_result(scalar_int_array(t->transactions));
}
void ibeam_suspend() {
    pocket* l = is_pocket_word(Larg.pocket) ? as_pocket(Larg.pocket) : nullptr;
    if (!l || !pocket_is_array(l) || pocket_element_count(l) != 1) cf_error(ERR_LENGTH, CM_OPTION_VALUE, __LINE__);
    double x;
    numbers(Larg.pocket, CM_OPTION_VALUE, 1, 1, &x);
    if (x != 0 && x != 1) cf_error(ERR_DOMAIN, CM_OPTION_VALUE, __LINE__);
    select_tie(0, CM_TIE_RIGHT, 0, nullptr);
    tie_record* t = cf_tie;
    // Suspending needs both a current transaction and a file that supports them. Both are tested
    // before the tie's state changes, and the result is the former state.
    if (!cf_transaction_id) cf_error(EN_ACCESS, 291, __LINE__);
    if (!t->transactions) cf_error(EN_ACCESS, CM_NO_TRANSACTIONS, __LINE__);
    int previous = t->suspended;
    t->suspended = uint8_t(x);
    if (cf_result_used()) set_result(scalar_int_array(previous));
}

void event_hook(uint32_t code) {
    switch (code) {
        case EVENT_ENDING:
            // Without a component file in use there is nothing to do, which keeps these events
            // cheap.
            if (cf_files_used) {
                cf_release_holds();
                cf_untie_all(1);
            }
            break;
        case EVENT_NEXT_LINE:
            if (cf_files_used) {
                cf_untie_all(0);
                cf_release_holds();
            }
            // The flush is noted here and not carried out, and the written mark starts afresh for
            // the next line.
            if (cf_files_written) cf_flush_pending = 1;
            cf_files_written = 0;
            break;
        case EVENT_NEW_WORKSPACE:
            // the placeholders of the workspace that went held the external
            // variables' ties (a save, which raises the workspace-read event,
            // keeps them)
            for (auto& t : cf_ties)
                if (t.tie_number == -1) cf_untie(&t);
            break;
        case EVENT_WAIT_OUTSIDE:
            if (cf_files_written) {
                // Written files are marked for flushing before the wait, and the mark is then
                // cleared so the same writes are not counted twice.
                cf_flush_pending = 1;
                cf_untie_all(0);
            }
            cf_files_written = 0;
            break;
        default: break;
    }
}

}  // namespace

void cf_event_hook(uint32_t code) { event_hook(code); }

void cfile_install() {
    // The input and output part and the external variables are installed first, then this file's
    // own hooks.
    cf_io_install();
    xvar_install();
    // From here the event hook is called through the table, so the ties follow the events of the
    // session without the functions above asking for it.
    event_hook_table[EH_COMPONENT_FILES] = cf_event_hook;
    niladic_services[NL_FNUMS] = quad_fnums;
    niladic_services[NL_FNAMES] = quad_fnames;
    ibeam_install(3000, ibeam_free_sizes);
    ibeam_install(3002, ibeam_check_on_read);
    ibeam_install(3003, ibeam_default_span);
    ibeam_install(3004, ibeam_default_c);
    ibeam_install(3005, ibeam_default_j);
    ibeam_install(3006, ibeam_defaults);
    ibeam_install(3008, ibeam_flag_none);
    ibeam_install(3009, ibeam_flag_empty);
    ibeam_install(3317, ibeam_user_override);
    ibeam_install(3320, ibeam_transaction_id);
    ibeam_install(3321, ibeam_transaction_state);
    ibeam_install(3323, ibeam_suspend);
}
