// The colour sets, the element table and the loading of stored schemes and
// of the colour settings.
#include "colour_sets.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "config_lookup.h"
#include "../apl/dudav/src/config.h"
#include "../platform/dialogs/questions.h"
#include "../platform/settings/registry_store.h"

namespace {

// Holds three colour sets and the table of colour elements, and reads and writes stored schemes.
// Records are decoded into a set, but saving takes its colours from the element table, not from a
// set. A record is laid over a set, so entries it does not name keep their earlier values.
// load_colour_settings is the main path: it fills the current set, copies it to the session set,
// lays the print and session schemes over their own sets and then calls the recolour hook.
colour_set sets[3];

// An element with both colours takes two neighbouring rows with the same index, and only the
// foreground row has the name. Rows of kind 0 have neither colour, so drawing, recolouring and hit
// tests pass over them.
constexpr colour_element initial_elements[COLOUR_ELEMENTS] = {
    {nullptr, 0, 0x000000, 128, 0, 0},
    {u"Error", 0, 0x0000FF, 129, CK_FG, 0}, {nullptr, 0, 0x0000C0, 129, CK_BG, 0},
    {u"Primitive", 0, 0x008080, 132, CK_FG, 0}, {nullptr, 0, 0x004040, 132, CK_BG, 0},
    {u"System Function", 0, 0x00FFFF, 131, CK_FG, 0}, {nullptr, 0, 0x00C0C0, 131, CK_BG, 0},
    {u"Local System Variable", 0, 0xFF00FF, 140, CK_FG, 0}, {nullptr, 0, 0xC000C0, 140, CK_BG, 0},
    {u"Global System Variable", 0, 0x808080, 141, CK_FG, 0}, {nullptr, 0, 0x404040, 141, CK_BG, 0},
    {u"Label", 0, 0xFFFF00, 133, CK_FG, 0}, {nullptr, 0, 0xC0C000, 133, CK_BG, 0},
    {u"Local Name", 0, 0x00FF00, 134, CK_FG, 0}, {nullptr, 0, 0x00C000, 134, CK_BG, 0},
    {u"Global Name", 0, 0xFF0000, 135, CK_FG, 0}, {nullptr, 0, 0xC00000, 135, CK_BG, 0},
    {u"Numeric Constant", 0, 0x008000, 136, CK_FG, 0}, {nullptr, 0, 0x004000, 136, CK_BG, 0},
    {u"Character Constant", 0, 0x800000, 139, CK_FG, 0}, {nullptr, 0, 0x400000, 139, CK_BG, 0},
    {u"Comment", 0, 0x808000, 137, CK_FG, 0}, {nullptr, 0, 0x404000, 137, CK_BG, 0},
    {u"Control Structure", 0, 0x000080, 138, CK_FG, 0}, {nullptr, 0, 0x000040, 138, CK_BG, 0},
    {u"Line Numbers", 0, 0x800080, 130, CK_FG, 0}, {nullptr, 0, 0x400040, 130, CK_BG, 0},
    {u"Dfn name", 0, 0xA0A0A0, 142, CK_FG, 0}, {nullptr, 0, 0x202020, 142, CK_BG, 0},
    {u"Dop (dyadic)", 0, 0x00A0A0, 143, CK_FG, 0}, {nullptr, 0, 0x002020, 143, CK_BG, 0},
    {u"Dop (monadic)", 0, 0xA0A000, 144, CK_FG, 0}, {nullptr, 0, 0x202000, 144, CK_BG, 0},
    {u"Global GUI Property", 0, 0xA000A0, 145, CK_FG, 0}, {nullptr, 0, 0x200020, 145, CK_BG, 0},
    {u"Local GUI Property", 0, 0xC0FFFF, 146, CK_FG, 0}, {nullptr, 0, 0x80C0C0, 146, CK_BG, 0},
    {u"Idiom", 0, 0xFFFFC0, 147, CK_FG, 0}, {nullptr, 0, 0xC0C080, 147, CK_BG, 0},
    {u"Searched Text", 0, 0x000060, 150, CK_FG, 0}, {nullptr, 0, 0x006000, 150, CK_BG, 0},
    {nullptr, 0, 0x000000, 128, 0, 0},
    {u"Background", 0, 0xFFFFFF, 254, CK_BG, 0},
    {nullptr, 1, 0x000000, 0, 0, 0},
    {u"Read Only Characters", 1, 0x000080, 237, CK_FG, 0}, {nullptr, 1, 0x0000FF, 237, CK_BG, 0},
    {u"QuadORs", 1, 0x800000, 245, CK_FG, 0}, {nullptr, 1, 0x00FF00, 245, CK_BG, 0},
    {u"Character Matrices", 1, 0x008080, 236, CK_FG, 0}, {nullptr, 1, 0x00FFFF, 236, CK_BG, 0},
    {u"Numeric Arrays", 1, 0x008000, 239, CK_FG, 0}, {nullptr, 1, 0xFF0000, 239, CK_BG, 0},
    {u"Mixed Arrays", 1, 0x808000, 241, CK_FG, 0}, {nullptr, 1, 0xFF00FF, 241, CK_BG, 0},
    {u"Character Vec-Vec", 1, 0x800080, 242, CK_FG, 0}, {nullptr, 1, 0xFFFF00, 242, CK_BG, 0},
    {u"Character Vector", 1, 0xFF8080, 232, CK_FG, 0}, {nullptr, 1, 0x8080FF, 232, CK_BG, 0},
    {nullptr, 2, 0x000000, 0, 0, 0},
    {u"Session ", 2, 0x000080, 250, CK_FG, 0}, {nullptr, 2, 0x0000FF, 250, CK_BG, 0},
    {u"Session Input Line", 2, 0x800000, 249, CK_FG, 0}, {nullptr, 2, 0x00FF00, 249, CK_BG, 0},
    {u"Pendent Function", 2, 0x008080, 253, CK_FG, 0}, {nullptr, 2, 0x00FFFF, 253, CK_BG, 0},
    {u"Suspended Function", 2, 0x008000, 252, CK_FG, 0}, {nullptr, 2, 0xFF0000, 252, CK_BG, 0},
    {u"Traced Line", 2, 0x808000, 255, CK_FG, 0}, {nullptr, 2, 0xFF00FF, 255, CK_BG, 0},
    {nullptr, 3, 0x000000, 0, 0, 0},
    {u"Error Messages", 3, 0x0000FF, 101, CK_FG, 0},
    {u"Information Messages", 3, 0x00FF00, 100, CK_FG, 0},
    {u"Warning Messages", 3, 0xFF0000, 102, CK_FG, 0},
    {nullptr, 3, 0x000000, 128, 0, 0},
    {u"Background", 3, 0x00FFFF, 100, CK_BG, 0},
};

// cap counts the terminator, so at most cap - 1 characters are kept. A null source gives an empty
// string.
void copy_name(char16_t* to, const char16_t* from, size_t cap) {
    size_t i = 0;
    for (; from && from[i] && i + 1 < cap; i++) to[i] = from[i];
    to[i] = 0;
}

std::u16string setting_text(const char16_t* name, size_t cap) {
    const char16_t* v = config_value(name);
    std::u16string s = v ? std::u16string(v) : std::u16string();
    // Here cap leaves out the terminator, so it is one less than the room of a buffer that must
    // take the whole text.
    if (s.size() > cap) s.resize(cap);
    return s;
}

int setting_int(const char16_t* name, int dflt) {
    const char16_t* v = config_value(name);
    // The default serves only a missing or empty setting. Text that does not start with a number
    // gives 0, and "12x" gives 12.
    if (!v || !*v) return dflt;
    std::string narrow;
    for (const char16_t* c = v; *c; c++) narrow += char(*c < 128 ? *c : '?');
    return int(strtol(narrow.c_str(), nullptr, 10));
}

std::u16string data_path(const char16_t* name) { return u"Colours\\Schemes\\" + std::u16string(name) + u"\\Data"; }

}  // namespace

colour_element colour_elements[COLOUR_ELEMENTS] = {};
colour_settings_state colour_settings;
void (*colour_recolour_hook)(int mask) = nullptr;

// The element table is the table above before the first use.
static const bool elements_ready = (colour_elements_reset(), true);

// This also sets the colour of each element back to 0, so colours put into the table are lost.
void colour_elements_reset() { memcpy(colour_elements, initial_elements, sizeof colour_elements); }

colour_set* colour_set_of(int which) { return which >= 0 && which < 3 ? &sets[which] : nullptr; }

uint32_t colour_set_fg(const colour_set* s, int i) {
    // The first byte is the lowest, as in a COLORREF: bytes 255, 128, 0 give 0x0080FF.
    return uint32_t(s->fg[i][0]) | uint32_t(s->fg[i][1]) << 8 | uint32_t(s->fg[i][2]) << 16;
}
uint32_t colour_set_bg(const colour_set* s, int i) {
    return uint32_t(s->bg[i][0]) | uint32_t(s->bg[i][1]) << 8 | uint32_t(s->bg[i][2]) << 16;
}

uint8_t scheme_decode_kind(uint8_t kind) {
    // The top bit is dropped before the test, so 0x81 becomes 1 and is read as CK_BG. Values other
    // than 0 and 1 pass through as flags.
    uint8_t low = kind & 0x7F;
    if (low == 0) return CK_FG;
    if (low == 1) return CK_BG;
    return low;
}

// The size must fit the count exactly: 2 entries need 4 + 2 * 5 = 14 bytes. Four bytes with count
// 0 are valid and give 0, so callers must test for a negative result.
long scheme_record_count(const uint8_t* data, size_t size) {
    if (size < 4) return -1;
    uint32_t n = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    // in 64 bits: a crafted count must not wrap onto the size
    if (uint64_t(4) + uint64_t(5) * n != uint64_t(size)) return -1;
    return long(n);
}

// The data must have passed scheme_record_count first, because the loop goes by the stored count
// and has no size to stop at.
void scheme_apply_record(const uint8_t* data, colour_set* set) {
    uint32_t n = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    const uint8_t* r = data + 4;
    for (uint32_t k = 0; k < n; k++, r += 5) {
        int index = r[0];
        uint8_t kind = scheme_decode_kind(r[1]);
        if (kind == CK_BG) {
            memcpy(set->bg[index], r + 2, 3);
            // Bit 2 marks a background taken from a record and bit 1 a foreground, so an index
            // with both has 3.
            set->given[index] |= 2;
        } else {
            memcpy(set->fg[index], r + 2, 3);
            set->attr[index] = kind & (CK_BOLD | CK_ITALIC);
            set->given[index] |= 1;
        }
        // With a single background, the entry for 254 is spread over the page 0 indexes except
        // 150. Order matters: backgrounds met earlier in the record are overwritten, later ones
        // replace the spread colour. scheme_save writes the Background row after the other page 0
        // backgrounds, so in its records it wins.
        if (index == 254 && kind == CK_BG && colour_settings.single_bcol) {
            for (const colour_element& e : colour_elements) {
                if (e.page != 0 || e.index == 150) continue;
                memcpy(set->bg[e.index], set->bg[254], 3);
                set->given[e.index] |= 2;
            }
        }
    }
    // Done after the loop, so index 149 follows the comment colours of 137 whatever the record
    // held for 149.
    memcpy(set->fg[149], set->fg[137], 3);
    memcpy(set->bg[149], set->bg[137], 3);
    set->given[149] = set->given[137];
}

size_t scheme_stored_size(const char16_t* name) {
    if (!name || !*name || !registry_form_active()) return 0;
    // A null buffer of length 0 asks only for the size of the value.
    return settings_read_binary(data_path(name).c_str(), nullptr, 0);
}

size_t scheme_load(const char16_t* name, colour_set* set) {
    size_t size = scheme_stored_size(name);
    if (!size) return 0;
    std::basic_string<uint8_t> buffer(size, 0);
    size_t got = settings_read_binary(data_path(name).c_str(), buffer.data(), size);
    // Checked before anything is applied, so a damaged record leaves the set as it was. A value
    // that changed length between the two reads is caught here too.
    if (got != size || scheme_record_count(buffer.data(), size) < 0) {
        MessageBoxW(0, u"There is an error with the selected scheme", u"Tavrel APL-64 Colour Schemes", MB_OK);
        return 0;
    }
    scheme_apply_record(buffer.data(), set);
    return size;
}

bool scheme_save(uintptr_t owner, const char16_t* name, uint32_t hot_key) {
    uint8_t record[4 + 5 * COLOUR_ELEMENTS];
    // The count goes into one byte and the upper three are 0, so COLOUR_ELEMENTS must not exceed
    // 255.
    record[0] = COLOUR_ELEMENTS;
    record[1] = record[2] = record[3] = 0;
    uint8_t* r = record + 4;
    for (colour_element& e : colour_elements) {
        // Clears the flag in the live table as well as in the record being written.
        e.kind &= uint8_t(~CK_LOADED);
        r[0] = e.index;
        r[1] = e.kind;
        r[2] = uint8_t(e.colour);
        r[3] = uint8_t(e.colour >> 8);
        r[4] = uint8_t(e.colour >> 16);
        r += 5;
    }
    HKEY root;
    const char16_t* base = registry_form_base(&root);
    if (!registry_form_active()) return false;
    bool ok = registry_write_binary(data_path(name).c_str(), record, sizeof record, root, base) != 0;
    // The key is claimed only once the record is written. If the user declines to take it from
    // another scheme, this scheme's stored key stays as it was and the save still returns true.
    if (ok && scheme_hot_key_claim(owner, name, hot_key)) scheme_hot_key_store(name, hot_key);
    return ok;
}

void session_scheme_load() {
    std::u16string name = setting_text(u"Colours\\SessionSchemeName", 256);
    // If both names are empty, scheme_load returns 0 and the session set keeps what it holds.
    if (name.empty() && colour_settings.scheme_name[0]) name = colour_settings.scheme_name;
    copy_name(colour_settings.session_scheme_name, name.c_str(), 256);
    scheme_load(name.c_str(), &sets[SET_SESSION]);
}

const char16_t* print_scheme_load() {
    // The returned text lives in this buffer: it must not be freed, and the next call overwrites
    // it.
    static char16_t loaded[231];
    std::u16string name = setting_text(u"Printing\\SchemeName", 230);
    copy_name(loaded, name.c_str(), 231);
    scheme_load(loaded, &sets[SET_PRINT]);
    return loaded;
}

size_t load_colour_settings() {
    // Read before the first scheme_load, because scheme_apply_record uses it to decide whether to
    // spread the background.
    colour_settings.single_bcol = setting_int(u"Colours\\SingleBcol", 1);
    colour_settings.show_idioms = setting_int(u"Colours\\ShowIdioms", 1);
    scheme_hot_key_list_build();
    std::u16string name = setting_text(u"Colours\\SchemeName", 255);
    size_t result;
    if (!name.empty()) {
        result = scheme_load(name.c_str(), &sets[SET_CURRENT]);
        // The name changes only after a successful load, so a missing or damaged scheme leaves the
        // previous one as the fallback for session_scheme_load.
        if (result) copy_name(colour_settings.scheme_name, name.c_str(), 256);
    } else {
        result = scheme_load(u"Colours", &sets[SET_CURRENT]);
    }
    // Copied before session_scheme_load, so the session's own scheme lies over the current
    // colours, and without one the session looks like the current set. The copy also replaces what
    // a hot key preview put there.
    memcpy(sets[SET_SESSION].fg, sets[SET_CURRENT].fg, sizeof sets[0].fg);
    memcpy(sets[SET_SESSION].bg, sets[SET_CURRENT].bg, sizeof sets[0].bg);
    memcpy(sets[SET_SESSION].given, sets[SET_CURRENT].given, sizeof sets[0].given);
    print_scheme_load();
    session_scheme_load();
    // A missing setting gives -1, a mask with each bit set.
    colour_settings.mask = setting_int(u"Colours\\Settings", -1);
    if (colour_recolour_hook) colour_recolour_hook(colour_settings.mask);
    return result;
}

// Start-up contents: white backgrounds; the print and session sets copy the current one.
static const bool sets_ready = [] {
    for (colour_set& s : sets) {
        memset(s.fg, 0, sizeof s.fg);
        // Three bytes of 255 make white. With given at 0, no entry counts as coming from a scheme
        // yet.
        memset(s.bg, 255, sizeof s.bg);
        memset(s.attr, 0, sizeof s.attr);
        memset(s.given, 0, sizeof s.given);
    }
    return true;
}();
