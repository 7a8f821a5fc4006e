// The table of ⎕ names and its two sorted indexes (by name for the tokeniser,
// by code and class for everything that writes a name back).
#include "sysnames.h"
#include <algorithm>
#include "names.h"
#include "text.h"
#include "tokens.h"

// Table order: variables, niladic names, functions, operators. Rows whose bit 8
// is clear exist only so that codes can be written back; they cannot be typed.
const system_name_row system_name_table[SYSTEM_NAME_COUNT] = {
    // system variables: the code is the variable's id in the system-variable store
    {u"PW", 0x705, 1}, {u"SE", 0x70D, 1}, {u"PATH", 0x710, 1}, {u"LX", 0x703, 1},
    {u"SM", 0x709, 1}, {u"TRAP", 0x708, 1}, {u"WSID", 0x70A, 1}, {u"FR", 0x715, 1},
    {u"DCT", 0x716, 1}, {u"CT", 0x700, 1}, {u"DIV", 0x701, 1}, {u"IO", 0x702, 1},
    {u"ML", 0x70F, 1}, {u"PP", 0x704, 1}, {u"RL", 0x706, 1}, {u"RTL", 0x707, 1},
    {u"WX", 0x711, 1}, {u"AVU", 0x713, 1}, {u"USING", 0x712, 1}, {u"TNAME", 0x714, 1},
    {u"QNULL", 0xB, 1}, {u"QQUOTE", 0xC, 1}, {u"DMX", 0x717, 1},
    // niladic names: the code is the id the niladic evaluation receives
    {u"A", 0x710, 2}, {u"AI", 0x711, 2}, {u"AN", 0x71E, 2}, {u"AV", 0x712, 2},
    {u"CLEAR", 0x713, 2}, {u"D", 0x714, 2}, {u"DM", 0x723, 2}, {u"EN", 0x715, 2},
    {u"EXCEPTION", 0x72E, 2}, {u"FAVAIL", 0x71F, 2}, {u"FNAMES", 0x720, 2}, {u"FNUMS", 0x721, 2},
    {u"LC", 0x716, 2}, {u"NNAMES", 0x729, 2}, {u"NNUMS", 0x72A, 2}, {u"NSI", 0x728, 2},
    {u"NULL", 0x72F, 2}, {u"OFF", 0x717, 2}, {u"RSI", 0x734, 2}, {u"SD", 0x726, 2},
    {u"SI", 0x724, 2}, {u"STACK", 0x725, 2}, {u"TC", 0x719, 2}, {u"TID", 0x72C, 2},
    {u"TNUMS", 0x72D, 2}, {u"TPOOL", 0x730, 2}, {u"TS", 0x71A, 2}, {u"WA", 0x71B, 2},
    {u"XSI", 0x72B, 2}, {u"OLDDMX", 0x35, 2}, {u"\u00C1", 0x11D, 2}, {u"THIS", 0x731, 2},
    {u"BASE", 0x732, 2},
    // system functions: the code is 239 less the function's token code
    {u"ARBIN", 0x77F, 0}, {u"ARBOUT", 0x77E, 0}, {u"AT", 0x72D, 0}, {u"CATCH", 0x7D, 0},
    {u"CLASS", 0x721, 0}, {u"CMD", 0x74A, 0}, {u"CR", 0x77C, 0}, {u"CS", 0x763, 0},
    {u"CY", 0x77B, 0}, {u"DF", 0x71F, 0}, {u"DL", 0x77A, 0}, {u"DQ", 0x744, 0},
    {u"DR", 0x72F, 0}, {u"ED", 0x749, 0}, {u"EM", 0x779, 0}, {u"EX", 0x778, 0},
    {u"EXPORT", 0x72E, 0}, {u"FAPPEND", 0x75B, 0}, {u"FCHK", 0x71B, 0}, {u"FCOPY", 0x71C, 0},
    {u"FCREATE", 0x75A, 0}, {u"FDROP", 0x759, 0}, {u"FERASE", 0x758, 0}, {u"FHOLD", 0x757, 0},
    {u"FIX", 0x723, 0}, {u"FLIB", 0x756, 0}, {u"FMT", 0x775, 0}, {u"FPROPS", 0x71D, 0},
    {u"FRDAC", 0x755, 0}, {u"FRDCI", 0x753, 0}, {u"FREAD", 0x752, 0}, {u"FRENAME", 0x754, 0},
    {u"FREPLACE", 0x751, 0}, {u"FRESIZE", 0x750, 0}, {u"FSIZE", 0x74F, 0}, {u"FSTAC", 0x74E, 0},
    {u"FSTIE", 0x74D, 0}, {u"FTIE", 0x74C, 0}, {u"FUNTIE", 0x74B, 0}, {u"FX", 0x774, 0},
    {u"HOLD", 0x5C, 0}, {u"INSTANCES", 0x722, 0}, {u"KL", 0x777, 0}, {u"LOAD", 0x771, 0},
    {u"LOCK", 0x770, 0}, {u"MKDIR", 0x715, 0}, {u"MM", 0x41, 0}, {u"MONITOR", 0x76F, 0},
    {u"NA", 0x73B, 0}, {u"NAPPEND", 0x73A, 0}, {u"NC", 0x76E, 0}, {u"NCREATE", 0x739, 0},
    {u"NDELETE", 0x716, 0}, {u"NERASE", 0x738, 0}, {u"NEXISTS", 0x713, 0}, {u"NGET", 0x712, 0},
    {u"NINFO", 0x717, 0}, {u"NL", 0x76D, 0}, {u"NLOCK", 0x729, 0}, {u"NPARTS", 0x714, 0},
    {u"NPUT", 0x711, 0}, {u"NQ", 0x742, 0}, {u"NR", 0x773, 0}, {u"NREAD", 0x737, 0},
    {u"NRENAME", 0x736, 0}, {u"NREPLACE", 0x735, 0}, {u"NRESIZE", 0x734, 0}, {u"NS", 0x765, 0},
    {u"NSIZE", 0x733, 0}, {u"NTIE", 0x732, 0}, {u"NUNTIE", 0x731, 0}, {u"NXLATE", 0x730, 0},
    {u"MAP", 0x728, 0}, {u"NEW", 0x724, 0}, {u"OR", 0x772, 0}, {u"PFKEY", 0x776, 0},
    {u"PROFILE", 0x719, 0}, {u"FHIST", 0x718, 0}, {u"REFS", 0x76C, 0}, {u"SAVE", 0x76B, 0},
    {u"SH", 0x76A, 0}, {u"SHADOW", 0x769, 0}, {u"SIGNAL", 0x767, 0}, {u"SIZE", 0x75F, 0},
    {u"SR", 0x762, 0}, {u"SRC", 0x720, 0}, {u"STATE", 0x768, 0}, {u"STOP", 0x766, 0},
    {u"SVC", 0x740, 0}, {u"SVO", 0x73F, 0}, {u"SVQ", 0x73E, 0}, {u"SVR", 0x73D, 0},
    {u"SVS", 0x73C, 0}, {u"TKILL", 0x72B, 0}, {u"TCNUMS", 0x72C, 0}, {u"TSYNC", 0x72A, 0},
    {u"TRACE", 0x764, 0}, {u"TGET", 0x727, 0}, {u"TPUT", 0x726, 0}, {u"TREQ", 0x725, 0},
    {u"UCS", 0x71E, 0}, {u"VFI", 0x75E, 0}, {u"VR", 0x761, 0}, {u"WC", 0x748, 0},
    {u"WD", 0x147, 0}, {u"WG", 0x746, 0}, {u"WN", 0x743, 0}, {u"WS", 0x745, 0},
    {u"XML", 0x71A, 0}, {u"XT", 0x75D, 0},
    // system operators
    {u"R", 0x709, 3}, {u"S", 0x70A, 3}, {u"OPT", 0x70B, 3}, {u"VARIANT", 0xC, 3},
};

uint8_t system_names_by_name[SYSTEM_NAME_COUNT];
uint8_t system_names_by_code[SYSTEM_NAME_COUNT];
static bool indexes_unbuilt = true;

static int compare_names(const char16_t* a, const char16_t* b) {
    for (;; a++, b++) {
        unsigned x = *a, y = *b;
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

static int compare_keys(unsigned code_a, int32_t cls_a, const system_name_row& b) {
    unsigned code_b = b.value & 0xFF;
    if (code_a != code_b) return code_a < code_b ? -1 : 1;
    if (cls_a != b.cls) return cls_a < b.cls ? -1 : 1;
    return 0;
}

void sort_system_names() {
    if (!indexes_unbuilt) return;
    for (unsigned i = 0; i < SYSTEM_NAME_COUNT; i++) system_names_by_name[i] = system_names_by_code[i] = uint8_t(i);
    std::sort(system_names_by_name, system_names_by_name + SYSTEM_NAME_COUNT, [](uint8_t a, uint8_t b) {
        return compare_names(system_name_table[a].name, system_name_table[b].name) < 0;
    });
    std::sort(system_names_by_code, system_names_by_code + SYSTEM_NAME_COUNT, [](uint8_t a, uint8_t b) {
        const system_name_row& ra = system_name_table[a];
        return compare_keys(ra.value & 0xFF, ra.cls, system_name_table[b]) < 0;
    });
    indexes_unbuilt = false;
}

static const system_name_row* find_by_name(const char16_t* name) {
    unsigned lo = 0, hi = SYSTEM_NAME_COUNT;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        const system_name_row& r = system_name_table[system_names_by_name[mid]];
        int c = compare_names(name, r.name);
        if (c == 0) return &r;
        if (c < 0) hi = mid;
        else lo = mid + 1;
    }
    return nullptr;
}

static const system_name_row* find_by_code(unsigned code, int32_t cls) {
    unsigned lo = 0, hi = SYSTEM_NAME_COUNT;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        const system_name_row& r = system_name_table[system_names_by_code[mid]];
        int c = compare_keys(code, cls, r);
        if (c == 0) return &r;
        if (c < 0) hi = mid;
        else lo = mid + 1;
    }
    return nullptr;
}

int system_name_entry(system_name_row* record) {
    sort_system_names();
    const system_name_row* r =
        record->name ? find_by_name(record->name) : find_by_code(record->value & 0xFF, record->cls);
    if (!r) return 0;
    const char16_t* keep = record->name;
    *record = *r;
    if (keep) record->name = keep;
    return 1;
}

const char16_t* system_name_text(unsigned code, int32_t cls) {
    static char16_t buffer[SYSTEM_NAME_MAX_LENGTH + 2];
    sort_system_names();
    buffer[0] = 0;
    const system_name_row* r = find_by_code(code & 0xFF, cls);
    if (!r) return buffer;
    buffer[0] = u'⎕';
    unsigned i = 0;
    for (; r->name[i] && i < SYSTEM_NAME_MAX_LENGTH; i++) buffer[i + 1] = r->name[i];
    buffer[i + 1] = 0;
    return buffer;
}

// Copies at most 31 characters of text of the given width into buf; false
// when the text is longer, empty, or not of a character width, or when a
// character does not fit 16 bits (no system name holds one).
static bool copy_name16(char16_t* buf, const void* text, unsigned type, uint64_t length) {
    if (length == 0 || length > SYSTEM_NAME_MAX_LENGTH) return false;
    for (uint64_t i = 0; i < length; i++) {
        uint32_t c;
        switch (type) {
            case 0: case 7: c = static_cast<const uint8_t*>(text)[i]; break;
            case 8: c = static_cast<const uint16_t*>(text)[i]; break;
            case 9: c = static_cast<const uint32_t*>(text)[i]; break;
            default: return false;
        }
        if (c == 0 || c > 0xFFFF) return false;
        buf[i] = char16_t(c);
    }
    buf[length] = 0;
    return true;
}

static const system_name_row* find_as_typed(char16_t* buf) {
    sort_system_names();
    const system_name_row* r = find_by_name(buf);
    if (r) return r;
    for (char16_t* p = buf; *p; p++) *p = char16_t(fold_upper(*p));
    return find_by_name(buf);
}

int system_variable_id(const void* text, unsigned type, uint64_t length) {
    char16_t buf[SYSTEM_NAME_MAX_LENGTH + 1];
    if (!copy_name16(buf, text, type, length)) return -1;
    const system_name_row* r = find_as_typed(buf);
    if (!r || r->cls != SYSNAME_VARIABLE) return -1;
    return int(r->value & 0xFF);
}

int system_name_typed(const char32_t* text, uint64_t length, system_name_row* row) {
    char16_t buf[SYSTEM_NAME_MAX_LENGTH + 1];
    if (!copy_name16(buf, text, 9, length)) return 0;
    const system_name_row* r = find_as_typed(buf);
    if (!r || !(r->value & 0x100)) return 0;
    *row = *r;
    return 1;
}

// The symbol code finds ⎕ names in text through this hook.
static int install_variable_id_hook() {
    system_variable_id_hook = system_variable_id;
    return 0;
}
static int variable_id_hook_installed = install_variable_id_hook();
