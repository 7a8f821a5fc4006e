// I-beam 4074: what this interpreter was built for and where it runs, as a
// new namespace holding the namespaces BuiltFor and RunningOn.
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstring>
#include "error.h"
#include "utf8form.h"
#include "fncall.h"
#include "ibeam.h"
#include "names.h"
#include "root.h"
#include "structural.h"

namespace {

// Counts 16-bit units without the terminator, so a surrogate pair counts as two.
uint64_t length16(const char16_t* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

// name ← value (counted, taken over) in the current namespace.
void define_value(const char16_t* name, pocket* value) {
    // The value is held on the temps list because the lookup may allocate a new node and move
    // pockets; from here on it is read through v.pocket.
    temps_node v;
    temps_push(&v, value);
    pocket* node = symbol_lookup(name, length16(name), ET_WCHAR16, new_symbol_node, 0);
    release_slot(&sn_value(node));
    // The caller's count moves into the node, so nothing is added here and the value is not
    // released after the pop.
    sn_value(node) = v.pocket;
    sn_set_class(node, value_name_class(v.pocket));
    temps_pop(&v);
}

// Each byte becomes one character with no decoding, which suits the ASCII texts passed here; the
// executable's path goes through utf16_of_utf8 instead.
pocket* text8(const char* s) {
    uint64_t n = strlen(s);
    pocket* p = pocket_alloc(ET_WCHAR8, 1, n);
    memcpy(pocket_data(p), s, n);
    return p;
}

void define_text(const char16_t* name, const char* text) { define_value(name, text8(text)); }

// ⎕NULL is shared constant 8.
constexpr int SC_NULL_OBJECT = 8;
// define_value takes over a count, so the shared constant needs one of its own first.
void define_null(const char16_t* name) { define_value(name, add_ref(shared_constant(SC_NULL_OBJECT))); }

// A sub-namespace of the current one, made current until end_space().
void begin_space(const char16_t* name) {
    // The name is defined in the enclosing space before the frame is pushed. Each call needs its
    // end_space(), and pairs may nest, as Features does inside BuiltFor.
    define_value(name, new_namespace(nullptr));
    push_space_frame();
    // looked up after the frame is made: the allocation may move the node
    pocket* node = symbol_lookup(name, length16(name), ET_WCHAR16, new_symbol_node, 0);
    set_current_space(sn_value(node));
}
void end_space() { pop_space_frame(); }

// UTF-8 text as a wchar16 vector (at most 260 characters).
pocket* utf16_of_utf8(const char* s) {
    char16_t buffer[261];
    unsigned n = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    while (*p && n < 260) {
        uint32_t c = *p++;
        // The lead byte gives the number of continuation bytes, and the mask keeps its payload
        // bits: E2 82 AC has two more, starts from 2 and ends as 20AC.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) c &= 0x3F >> more;
        // Stops at the first byte that is not a continuation, the terminating zero included, so a
        // sequence cut short does not read past the text.
        for (; more && (*p & 0xC0) == 0x80; more--) c = c << 6 | (*p++ & 0x3F);
        // A surrogate pair is not split: with 259 units used, a character that needs two ends the
        // text.
        if (n + utf16_length(c) > 260) break;
        n += utf16_encode_char(c, buffer + n);
    }
    pocket* v = pocket_alloc(ET_WCHAR16, 1, n);
    memcpy(pocket_data(v), buffer, n * 2);
    return v;
}

void built_for() {
    pocket* bits = pocket_alloc(ET_INT8, 0, 1);
    *static_cast<int8_t*>(pocket_data(bits)) = int8_t(sizeof(void*) * 8);
    define_value(u"Bits", bits);
    define_text(u"Genre", "Linux");
    define_text(u"Generic", "Linux");
    define_text(u"CharSet", "Unicode");
    begin_space(u"Features");
    define_value(u"OLE", add_ref(shared_zero()));
    end_space();
    pocket* f = pocket_alloc(ET_NESTED, 1, 1);
    temps_node hold;
    temps_push(&hold, f);
    pocket* item = text8("HAS_OUTLINING");
    // The vector is reached through hold because allocating the item may have moved it.
    static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[0] = as_word(item);
    temps_pop(&hold);
    define_value(u"Fstrings", as_pocket(hold.pocket));
    begin_space(u"Hardware");
#if defined(__x86_64__)
    define_text(u"Genre", "x86-64");
#elif defined(__aarch64__)
    define_text(u"Genre", "AArch64");
#else
    define_text(u"Genre", "unknown");
#endif
    define_text(u"Specific", "non-specific");
    end_space();
    // The byte at the lowest address of a 16-bit 1 is 1 on a little-endian machine and 0 on a
    // big-endian one.
    const uint16_t probe = 1;
    define_text(u"Endian", *reinterpret_cast<const uint8_t*>(&probe) ? "Little" : "Big");
}

void running_on() {
    char text[32];
    snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(getpid()));
    define_text(u"Pid", text);
    pid_t parent = getppid();
    // Linux gives 0 when the parent lies outside the process's own PID namespace.
    if (parent > 0) {
        snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(parent));
        define_text(u"PPid", text);
    } else {
        define_null(u"PPid");
    }
    snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(getuid()));
    define_text(u"Uid", text);
    char path[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n > 0) {
        // readlink adds no terminator; the array has one byte beyond PATH_MAX for it.
        path[n] = 0;
        define_value(u"Executable", utf16_of_utf8(path));
    } else {
        define_null(u"Executable");
    }
    define_text(u"Null", "/dev/null");
}

// The argument: exactly one element, a whole number not below 0.
int32_t request_bits() {
    word v = Rarg.pocket;
    pocket* r = is_pocket_word(v) ? as_pocket(v) : nullptr;
    if (!r || !pocket_is_array(r)) signal_error(ERR_DOMAIN, 0, 0, "feature", __LINE__);
    if (pocket_element_count(r) != 1) signal_error(ERR_LENGTH, 32, 0, "feature", 610);
    int64_t x = int64_t(ibeam_scalar_int(v, 0));
    if (x < 0) signal_error(ERR_DOMAIN, 33, 0, "feature", 612);
    return int32_t(x);
}

}  // namespace

void platform_info_ibeam() {
    // The argument is checked before the frame is pushed, so a refused one leaves the current
    // space as it was.
    int32_t bits = request_bits();
    push_space_frame();
    pocket* ns = new_namespace(nullptr);
    release_register(Rslt);
    // The result register owns the new namespace before it becomes current and is filled.
    Rslt.pocket = as_word(ns);
    set_current_space(Rslt.pocket);
    // Bits 1 and 2 choose the parts independently: 3 gives both, while 0 or 4 gives an empty
    // namespace.
    if (bits & 1) {
        begin_space(u"BuiltFor");
        built_for();
        end_space();
    }
    if (bits & 2) {
        begin_space(u"RunningOn");
        running_on();
        end_space();
    }
    pop_space_frame();
}
