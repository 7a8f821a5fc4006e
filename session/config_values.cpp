// The Configuration dialog's values: loading from the store, the checks of
// the apply step, and saving after OK.
#include "config_values.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "config_lookup.h"
#include "../apl/dudav/src/config.h"
#include "../apl/dudav/src/options.h"
#include "../platform/dialogs/questions.h"
#include "../platform/settings/ini_store.h"
#include "../platform/settings/registry_store.h"
#include "utf8form.h"

namespace {

// The values being edited, keyed by row id. Map entries do not move when others are added, so a
// pointer from config_slot_of holds until the next load or free clears the map.
std::map<int32_t, config_slot> slots;

// Converts UTF-16 to UTF-8. utf16_next moves i itself, past both halves of a surrogate pair, so
// the loop has no increment; four bytes are enough for any one scalar.
std::string narrow(const std::u16string& s) {
    std::string n;
    for (uint64_t i = 0; i < s.size();) {
        char b[4];
        n.append(b, utf8_encode_scalar(utf16_next(s.data(), s.size(), &i), b));
    }
    return n;
}

// Declared apart from its body to carry the attribute, which has the compiler check the arguments
// against the format. Names must therefore be passed as narrow strings, through name_of or narrow.
std::u16string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
// Builds a message with printf rules and widens it to UTF-16. Text beyond the 4096-byte buffer is
// cut.
std::u16string format(const char* f, ...) {
    char b[4096];
    va_list a;
    va_start(a, f);
    vsnprintf(b, sizeof b, f, a);
    va_end(a);
    // the texts are ASCII but for the names, which come in as UTF-8
    std::u16string u;
    for (size_t i = 0; b[i];) {
        unsigned char c = static_cast<unsigned char>(b[i]);
        char32_t x = c;
        int k = 1;
        // The lead byte gives the length and the top bits, and each following byte adds six more.
        // For the bytes C2 AF, x starts at 2 and becomes 2 * 64 + 0x2F = 0xAF, the high minus.
        if (c >= 0xE0) x = c & 0x0F, k = 3;
        else if (c >= 0xC0) x = c & 0x1F, k = 2;
        for (int j = 1; j < k && b[i + size_t(j)]; j++) x = x << 6 | (static_cast<unsigned char>(b[i + size_t(j)]) & 0x3F);
        u += char16_t(x);
        i += size_t(k);
    }
    return u;
}

void tell(const std::u16string& text, unsigned flags = MB_OK) { MessageBoxW(0, text.c_str(), CONFIG_CAPTION, flags); }

std::string name_of(const parameter_record& r) { return narrow(r.name ? r.name : u""); }

// Special rows are recognised by their exact name, case included. A row without a name matches
// nothing.
bool is_id(const parameter_record& r, const char16_t* name) { return r.name && std::u16string(r.name) == name; }

// The static buffer is overwritten by the next call, so the text is returned as a copy. A missing
// value and an empty one both come back as an empty string.
std::u16string stored_text(const char16_t* name) {
    static char16_t buffer[32768];
    const char16_t* t = settings_read(name, buffer, 32768);
    return t ? std::u16string(t) : std::u16string();
}

// These kinds keep their value in the slot's text, the others in its number. Load and apply both
// choose by this test, so they must agree with the cases in config_values_save.
bool has_text_kind(int kind) { return kind == PK_REAL || kind == PK_TEXT || kind == PK_FILE || kind == PK_LIST; }

// The text as a decimal integer: a sign and digits, saturating.
int64_t text_integer(const std::u16string& t, bool* digits) {
    size_t i = 0;
    while (i < t.size() && t[i] == u' ') i++;
    // The APL high minus is taken as well as the hyphen. A plus sign is skipped by the next line
    // and changes nothing.
    bool neg = i < t.size() && (t[i] == u'-' || t[i] == u'¯');
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+' || t[i] == u'¯')) i++;
    int64_t v = 0;
    *digits = false;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; i++) {
        *digits = true;
        // Growth stops once v reaches 2 to the 40th, so a long run of digits cannot overflow, yet
        // the result stays far above any 32-bit bound and the range check still refuses it.
        // Reading ends at the first non-digit, so "12abc" gives 12.
        if (v < INT64_C(1) << 40) v = v * 10 + (t[i] - u'0');
    }
    return neg ? -v : v;
}

bool file_exists(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// The translate tables must lie in a folder of their search path.
bool table_in_search_path(const parameter_record& row, const std::u16string& entry) {
    // Only the aplk and aplt rows come here. The first is checked against the folders of row 163,
    // the second against those of row 164.
    bool input = is_id(row, u"aplk");
    const char* what = input ? "Input Table File" : "Output Table File";
    config_slot* path = config_slot_of(input ? 163 : 164);
    std::u16string lines = path ? path->text : std::u16string();
    size_t at = 0;
    // Walks the folders one line at a time. For "a\r\nbc" the first line ends at 1 and the next
    // starts at 3; the last ends at 5, which moves at to 7, past the size, and ends the loop. An
    // empty entry skips the search and gets its own message below.
    while (!entry.empty() && at <= lines.size()) {
        size_t end = lines.find(u'\r', at);
        if (end == std::u16string::npos) end = lines.size();
        std::u16string folder = lines.substr(at, end - at);
        at = end + 2;
        if (folder.empty()) continue;
        char full[4096];
        // A folder that cannot be resolved is reported but does not refuse the entry: the search
        // goes on with the next one.
        if (!realpath(narrow(folder).c_str(), full)) {
            tell(format("A problem was encountered with the path: %s\nThe length of the path may have exceeded "
                        "internal limits, or the path was incorrectly specified",
                        narrow(folder).c_str()),
                 MB_SYSTEMMODAL);
            continue;
        }
        std::string f = full;
        // The separator is added only when missing, so the root folder does not get a second one.
        if (f.empty() || (f.back() != '/' && f.back() != '\\')) f += '/';
        if (file_exists(f + narrow(entry))) return true;
    }
    if (entry.empty()) tell(format("Error:  Please specify an %s entry.", what), MB_SYSTEMMODAL);
    else tell(format("Invalid %s: %s does not exist.", what, narrow(entry).c_str()), MB_SYSTEMMODAL);
    return false;
}

}  // namespace

// The store keeps a list as "a;b", while a multi-line edit needs "a\r\nb". config_list_from_lines
// turns it back.
std::u16string config_lines_from_list(const std::u16string& list) {
    std::u16string out;
    for (char16_t c : list) {
        if (c == u';') out += u"\r\n";
        else out += c;
    }
    return out;
}

std::u16string config_list_from_lines(const std::u16string& lines) {
    std::u16string out;
    for (size_t i = 0; i < lines.size(); i++) {
        // a carriage return and the character after it become one ";"
        if (lines[i] == u'\r') {
            out += u';';
            // Together with the loop's own step this passes over the line feed, so "a\r\nb"
            // becomes "a;b" with nothing left between.
            i++;
        } else {
            out += lines[i];
        }
    }
    return out;
}

// Starts afresh, which drops unsaved edits and invalidates slot pointers handed out before.
void config_values_load() {
    slots.clear();
    for (int i = 0; i < parameter_count; i++) {
        const parameter_record& r = parameter_table[i];
        config_slot& s = slots[r.id];
        // The slot already exists at this point, so a row that stores nothing still has one with
        // its initial contents, and config_slot_of finds it.
        if (!r.name || !*r.name || r.kind == PK_CONTROL_ONLY) continue;
        if (has_text_kind(r.kind)) {
            std::u16string t = stored_text(r.name);
            // A real number is edited as text, so its default has to become text too: a default of
            // 2 shows as "2".
            if (t.empty() && r.kind == PK_REAL) t = format("%d", r.dflt);
            t = config_lines_from_list(t);
            // the field holds the whole text: nothing is cut on the way in or out
            if (t.size() > CONFIG_TEXT_UNITS)
                tell(format("The %s entry for %s is too long", "Registry", name_of(r).c_str()));
            s.text = t;
            s.has_text = !t.empty();
        } else if (is_id(r, u"TAVREL_PIXEL_TYPE")) {
            std::u16string t = stored_text(r.name);
            std::u16string folded;
            for (char16_t c : t) folded += c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
            // Any other text, or none, gives 0. The comparison ignores the case of ASCII letters.
            s.value = folded == u"scaledpixel";
        } else if (is_id(r, u"skip1") || is_id(r, u"skip2")) {
            // Two check boxes share one stored number: bit 0 is skip1 and bit 1 is skip2. The
            // default 3 checks both, and a stored 2 checks skip2 only.
            int lines = settings_read_int(u"SkipLines", 3);
            s.value = (lines >> (is_id(r, u"skip1") ? 0 : 1)) & 1;
        } else {
            s.value = settings_read_int(r.name, r.dflt);
        }
        s.changed = false;
    }
}

void config_values_free() { slots.clear(); }

// Null for an id that the parameter table does not have, or before a load. The apply functions
// take that as nothing to do and report success.
config_slot* config_slot_of(int32_t id) {
    auto at = slots.find(id);
    return at == slots.end() ? nullptr : &at->second;
}

// Accepts digits, then optionally one unit letter, then optionally a B, in either case: "64",
// "64M" and "64mb" pass. "64B" is refused because the B needs a unit before it, and so is an empty
// text.
bool size_value_validate(const std::u16string& text, const parameter_record& row) {
    size_t i = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') i++;
    size_t digits = i;
    char16_t unit = 0;
    if (i < text.size()) {
        char16_t c = text[i] >= u'a' && text[i] <= u'z' ? char16_t(text[i] - 32) : text[i];
        if (c == u'E' || c == u'G' || c == u'K' || c == u'M' || c == u'P' || c == u'T') unit = c, i++;
        if (unit && i + 1 == text.size() && (text[i] == u'B' || text[i] == u'b')) i++;
    }
    if (!digits || i != text.size()) {
        tell(format("%s is an invalid entry for %s.\r\n", narrow(text).c_str(), name_of(row).c_str()));
        return false;
    }
    // read without overflow: anything past the largest bound is out of range
    uint64_t v = 0;
    bool huge = false;
    for (size_t k = 0; k < digits; k++) {
        // The limit keeps v * 10 + 9 within 64 bits. A longer number is only flagged as huge and
        // refused below.
        if (v > UINT64_C(100000000000000000)) huge = true;
        else v = v * 10 + uint64_t(text[k] - u'0');
    }
    // The bounds are stated in the unit typed, KB when there is none, so v is never multiplied up
    // and cannot overflow. With a minimum of 4096 KB, M gives a lower bound of 4: "4M" passes and
    // "3M" does not. From G upwards the lower bound is 0.
    uint64_t upper = 18013272609575141, lower = uint64_t(row.min < 0 ? 0 : row.min);
    switch (unit) {
        case u'M': upper = 17591086532788, lower /= 1024; break;
        case u'G': upper = 17178795442, lower = 0; break;
        case u'T': upper = 16776167, lower = 0; break;
        case u'P': upper = 16382, lower = 0; break;
        case u'E': upper = 15, lower = 0; break;
        default: break;
    }
    if (huge || v > upper || v < lower) {
        tell(format("The %s entry %s is invalid.  It is not within the allowed range of %d KB to %s.",
                    name_of(row).c_str(), narrow(text).c_str(), row.min, "15 EB"));
        return false;
    }
    return true;
}

// The rules particular to single rows, each refusal with its own message. Sizes and tables are
// judged by the text, the rest by v; a row without a rule passes. The general range of whole
// numbers has already been checked by config_apply_text.
bool parameter_validate(const parameter_record& row, const std::u16string& text, double v) {
    std::string name = name_of(row);
    if (is_id(row, u"maxws") || is_id(row, u"log_size") || is_id(row, u"input_size") ||
        is_id(row, u"history_size") || is_id(row, u"pfkey_size"))
        return size_value_validate(text, row);
    if (is_id(row, u"aplk") || is_id(row, u"aplt")) return table_in_search_path(row, text);
    // 2 lies between permitted values, so a check of minimum and maximum cannot catch it.
    if (is_id(row, u"default_wx") && v == 2) {
        tell(format("The value 2 is not valid for %s.\r\nPermitted values are 0, 1, and 3", name.c_str()));
        return false;
    }
    if (is_id(row, u"default_fr") && v != 645 && v != 1287) {
        tell(format("The value %3.0f is not valid for %s.\r\nPermitted values are 645 or 1287", v, name.c_str()));
        return false;
    }
    // Matches every row whose name begins with this prefix. The range has to be checked here
    // because config_apply_text does it only for whole numbers.
    if (row.name && std::u16string(row.name).rfind(u"Printing\\Margin", 0) == 0 && row.kind == PK_REAL &&
        (v < row.min || v > row.max)) {
        tell(format("The value specified (%1.2f) for %s is not within the allowed range.\r\nThe permitted range is "
                    "%i to %i",
                    v, name.c_str(), row.min, row.max));
        return false;
    }
    return true;
}

// Takes what was typed into a control and stores it by the row's kind. The slot is written only
// after every check has passed, so a refusal leaves the earlier value and its changed flag alone.
bool config_apply_text(int32_t id, const std::u16string& typed) {
    const parameter_record* r = parameter_record_by_id(id);
    config_slot* s = config_slot_of(id);
    if (!r || !s) return true;
    std::u16string text = typed.size() > CONFIG_TEXT_UNITS && !has_text_kind(r->kind) ? typed.substr(0, CONFIG_TEXT_UNITS)
                                                                                    : typed;
    if (r->kind == PK_NUMBER || r->kind == PK_TWO_VALUED) {
        bool digits;
        int64_t v = text_integer(text, &digits);
        // Text without digits reads as 0 and is accepted only if 0 is in the range.
        if (v < r->min || v > r->max) {
            // Two neighbouring bounds, such as 0 and 1, are named as the two permitted values
            // instead of a range. The subtraction is done in 64 bits because the full 32-bit span
            // would overflow an int.
            if (int64_t(r->max) - r->min == 1)
                tell(format("The value specified (%i) for %s is not valid.\r\nThe permitted values are %i and %i",
                            int(v), name_of(*r).c_str(), r->min, r->max));
            else
                tell(format("The value specified (%i) for %s is not within the allowed range.\r\nThe permitted range "
                            "is %i to %i",
                            int(v), name_of(*r).c_str(), r->min, r->max));
            return false;
        }
        if (!parameter_validate(*r, text, double(v))) return false;
        s->value = int32_t(v);
        s->changed = true;
        return true;
    }
    if (has_text_kind(r->kind)) {
        // Text that is not a number gives 0 here, which matters only to the rows that
        // parameter_validate judges by v.
        double v = strtod(narrow(text).c_str(), nullptr);
        if (!parameter_validate(*r, text, v)) return false;
        // An unreadable file is a question, not an error: Yes stores the name anyway, any other
        // answer refuses it. An empty name is stored without asking.
        if (r->kind == PK_FILE && !text.empty() && access(narrow(text).c_str(), R_OK) != 0 &&
            MessageBoxW(0, format("The file %s cannot be opened. Save anyway?", narrow(text).c_str()).c_str(),
                        CONFIG_CAPTION, MB_YESNO) != IDYES)
            return false;
        s->text = config_list_from_lines(text);
        // True even for an empty text, so that clearing a field is saved. Load leaves it false for
        // an empty value.
        s->has_text = true;
        s->changed = true;
        return true;
    }
    // The remaining kinds have no range check. Text without digits stores 0.
    bool digits;
    return config_apply_value(id, int32_t(text_integer(text, &digits)));
}

// The value is taken without a check and marked changed even when it equals the old one, so save
// writes it either way.
bool config_apply_value(int32_t id, int32_t value) {
    config_slot* s = config_slot_of(id);
    if (!s) return true;
    s->value = value;
    s->changed = true;
    return true;
}

// Writes the changed slots in table order and returns whether any of them needs a restart. The
// slots stay marked, so a second call without a new load writes them again.
bool config_values_save(int mode) {
    bool restart = false;
    // Cleared before the loop so that this row cannot ask for a restart either.
    if (config_slot* ini = config_slot_of(180)) ini->changed = false;  // inifile is never saved
    // Negative until SkipLines has been read. The second of the two rows then builds on the first
    // one's result: from 3, unchecking skip1 gives 2 and unchecking skip2 as well gives 0.
    int skip = -1;
    for (int i = 0; i < parameter_count; i++) {
        const parameter_record& r = parameter_table[i];
        config_slot* s = config_slot_of(r.id);
        if (!s || !s->changed || !r.name || !*r.name) continue;
        if (!r.applies_now) restart = true;
        switch (r.kind) {
            case PK_NUMBER: case PK_TWO_VALUED: case PK_CHECK: case PK_PAGE_OWNED:
                if (is_id(r, u"skip1") || is_id(r, u"skip2")) {
                    if (skip < 0) skip = settings_read_int(u"SkipLines", 3);
                    int bit = is_id(r, u"skip1") ? 1 : 2;
                    skip = s->value ? skip | bit : skip & ~bit;
                    settings_write_int(u"SkipLines", skip);
                } else if (is_id(r, u"TAVREL_PIXEL_TYPE")) {
                    // Unchecked removes the value instead of writing another text; load reads a
                    // missing value as 0, so the two agree.
                    if (s->value) settings_write_string(r.name, u"ScaledPixel");
                    else settings_delete_value(r.name);
                } else {
                    settings_write_int(r.name, s->value);
                }
                break;
            case PK_CHECK_PLAIN: case PK_HOT_KEY: settings_write_int(r.name, s->value); break;
            case PK_REAL: case PK_TEXT: case PK_FILE: case PK_LIST:
                if (s->has_text) settings_write_string(r.name, s->text.c_str());
                break;
            default: break;
        }
    }
    // Only the Configuration mode shows the message. In other modes the caller learns of the
    // restart from the result alone.
    if (restart && mode == 0)
        tell(format("Changes will take effect the next time %s is started", "Tavrel APL-64"));
    if (restart) {
        if (const char16_t* folder = config_value(u"TAVREL")) {
            // The text is copied first, so the write does not read through the pointer that
            // config_value returned.
            std::u16string keep = folder;
            settings_write_string(u"TAVREL", keep.c_str());
        }
    }
    return restart;
}
