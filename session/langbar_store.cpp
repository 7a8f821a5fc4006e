// The language bar's elements in the settings store: reading each subkey's
// values (old binary values rewritten as texts), the defaults for display
// and description, the order, the numbered rewrite, and the texts shown.
#include "langbar_store.h"
#include <algorithm>
#include <cstdio>
#include "shortcuts.h"
#include "../gui/hotkey_field.h"
#include "../platform/settings/registry_store.h"

namespace {

// Turns the subkeys of the settings store into elements and back, and works out the texts and
// rectangles that the window shows. Loading takes the subkeys as the registry lists them, fills in
// defaults where read_text finds nothing, and sorts at the end. Saving numbers the subkeys afresh
// in list order, so the next load gives the same order back. langbar_layout works on numbers
// alone, which lets painting, hit testing and tooltips share it.
const char16_t ELEMENTS[] = u"LanguageBar\\Elements";
constexpr DWORD VALUE_BYTES = 2048;
constexpr size_t TIP_UNITS = 1024;   // the balloon text's buffer

// "002:abc" gives "abc"; a name without a colon comes back whole.
std::u16string after_colon(const std::u16string& name) {
    size_t c = name.find(u':');
    return c == std::u16string::npos ? name : name.substr(c + 1);
}

// A value as text: strings as they are, multi-strings joined by CR LF, old
// binary values rewritten first; absent or of another type: false.
bool read_text(HKEY key, const char16_t* value, std::u16string* out) {
    // Zeroed and four bytes longer than the size the query is told, so zeros follow even a value
    // of full length.
    uint8_t data[VALUE_BYTES + 4] = {};
    DWORD type = 0, size = VALUE_BYTES;
    if (RegQueryValueExW(key, value, nullptr, &type, data, &size) != ERROR_SUCCESS) return false;
    const char16_t* units = reinterpret_cast<const char16_t*>(data);
    size_t count = size / 2;
    if (type == REG_BINARY) {
        size_t length = 0;
        while (length < count && units[length]) length++;
        // A single string is one whose first zero is also its last unit: a, b, 0 has length 2 and
        // takes 2 * (2 + 1) = 6 bytes. A zero further in, or none at all, makes it a multi-string.
        type = size == 2 * (length + 1) ? REG_SZ : REG_MULTI_SZ;
        if (type == REG_MULTI_SZ && (count == 0 || units[count - 1] != 0 || count < 2 || units[count - 2] != 0)) {
            // a multi-string ends in two zeros
            if (count + 2 > VALUE_BYTES / 2) count = VALUE_BYTES / 2 - 2;
            // VALUE_BYTES is 1024 units, so a value without room for the zeros has been cut to
            // 1022. One that already ends in a zero gets one more, others get two.
            char16_t* w = reinterpret_cast<char16_t*>(data);
            if (count == 0 || w[count - 1] != 0) w[count++] = 0;
            w[count++] = 0;
            size = DWORD(count * 2);
        }
        // Stored under its new type so that later reads need no conversion; type and count also
        // steer the branches below.
        RegSetValueExW(key, value, 0, type, data, size);
    }
    if (type == REG_SZ) {
        // Registry strings may be stored without a closing zero, so the end of the data stops the
        // search too.
        size_t length = 0;
        while (length < count && units[length]) length++;
        out->assign(units, length);
        return true;
    }
    if (type != REG_MULTI_SZ) return false;
    out->clear();
    size_t i = 0;
    bool first = true;
    // An empty string ends the list: a, 0, b, 0, 0 becomes a, CR LF, b.
    while (i < count && units[i]) {
        size_t start = i;
        while (i < count && units[i]) i++;
        if (!first) *out += u"\r\n";
        out->append(units + start, i - start);
        first = false;
        i++;
    }
    return true;
}

// The size is in bytes and takes in the closing zero: "ab" is (2 + 1) * 2 = 6 bytes, and an empty
// text still writes its zero.
void write_string(HKEY key, const char16_t* value, const std::u16string& text) {
    RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                   DWORD((text.size() + 1) * 2));
}

// Each CR ends a string, LFs are dropped, two zeros close the value.
void write_multi(HKEY key, const char16_t* value, const std::u16string& text) {
    std::u16string m;
    for (char16_t c : text) {
        if (c == u'\n') continue;
        m += c == u'\r' ? char16_t(0) : c;
    }
    m += char16_t(0);
    m += char16_t(0);
    RegSetValueExW(key, value, 0, REG_MULTI_SZ, reinterpret_cast<const uint8_t*>(m.data()), DWORD(m.size() * 2));
}

// Gives 0 when no digit leads. Leaving the loop once n passes 100000000 keeps it within a 32-bit
// long, as the largest value reachable is 1000000009.
long leading_number(const std::u16string& s) {
    long n = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') break;
        n = n * 10 + (c - u'0');
        if (n > 100000000) break;
    }
    return n;
}

}  // namespace

bool langbar_name_before(const std::u16string& a, const std::u16string& b) {
    bool ca = a.find(u':') != std::u16string::npos, cb = b.find(u':') != std::u16string::npos;
    if (ca && cb) return leading_number(a) < leading_number(b);
    if (ca != cb) return ca;
    return a < b;
}

std::vector<langbar_element> langbar_load() {
    std::vector<langbar_element> list;
    HKEY key = 0;
    if (registry_open_key(ELEMENTS, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return list;
    char16_t name[256];
    for (DWORD i = 0;; i++) {
        // Set again each round, because the call overwrites it with the length of the name found;
        // 255 keeps name[length] inside the array.
        DWORD length = 255;
        if (RegEnumKeyExW(key, i, name, &length) != ERROR_SUCCESS) break;
        name[length] = 0;
        HKEY sub = 0;
        // Full access even for loading, since read_text may write a converted value back.
        if (RegOpenKeyExW(key, name, 0, KEY_ALL_ACCESS, &sub) != ERROR_SUCCESS) continue;
        langbar_element e{};
        e.name = name;
        std::u16string av;
        read_text(sub, u"av char", &av);
        e.apl_char[0] = av.empty() ? 0 : av[0];
        e.apl_char[1] = 0;
        // A missing display falls back to the character, while one that is present but empty marks
        // a blank.
        if (!read_text(sub, u"display", &e.display)) e.display = e.apl_char;
        else if (e.display.empty()) e.flags |= LB_BLANK;
        if (!read_text(sub, u"description", &e.description))
            e.description = after_colon(e.name) + u" (" + e.apl_char + u")";
        read_text(sub, u"help topic", &e.help_topic);
        read_text(sub, u"help text", &e.help_text);
        RegCloseKey(sub);
        list.push_back(e);
    }
    RegCloseKey(key);
    // Names with equal numbers compare as equal; the stable sort leaves them in the order they
    // were listed.
    std::stable_sort(list.begin(), list.end(),
                     [](const langbar_element& a, const langbar_element& b) { return langbar_name_before(a.name, b.name); });
    return list;
}

bool langbar_save(const std::vector<langbar_element>& list) {
    HKEY key = 0;
    if (settings_recreate_key(ELEMENTS, &key) != ERROR_SUCCESS) return false;
    int number = 2;
    for (const langbar_element& e : list) {
        // Skipped before the number is taken, so these leave no gap in the numbering.
        if (e.flags & LB_SHORTCUT) continue;
        char narrow[8];
        snprintf(narrow, sizeof narrow, "%03d:", number);
        number += 2;
        std::u16string sub_name;
        for (const char* p = narrow; *p; p++) sub_name += char16_t(*p);
        // The old number is dropped first: "010:x" in second place is saved as "004:x".
        sub_name += after_colon(e.name);
        HKEY sub = 0;
        if (RegCreateKeyExW(key, sub_name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr) !=
            ERROR_SUCCESS)
            continue;
        write_string(sub, u"av char", e.apl_char);
        if (!e.description.empty()) write_string(sub, u"description", e.description);
        // A blank's empty display has to be written, or the next load would not know it as a
        // blank.
        if (!e.display.empty() || (e.flags & LB_BLANK)) write_string(sub, u"display", e.display);
        if (!e.help_topic.empty()) write_string(sub, u"help topic", e.help_topic);
        if (!e.help_text.empty()) write_multi(sub, u"help text", e.help_text);
        RegCloseKey(sub);
    }
    RegCloseKey(key);
    return true;
}

langbar_element langbar_blank() {
    langbar_element e{};
    e.name = u"<blank>";
    e.flags = LB_BLANK;
    return e;
}

// With cells 8 wide a text of three units takes 3 * 8 + 4 = 28 pixels and a blank 12.
int langbar_element_width(const langbar_element& e, int cell) {
    if (e.flags & LB_BLANK) return cell + 4;
    return cell * int(e.display.size()) + 4;
}

std::u16string langbar_tooltip_text(const langbar_element& e) {
    uint32_t key = shortcut_key_for_char(e.apl_char[0]);
    std::u16string t = u"\r\nKeyboard: ";
    // 0xFFFF is the answer for a character that no key types.
    t += key != 0xFFFF ? hotkey_text(key) : u"Not available on this layout";
    t += u"\r\n\r\n";
    t += e.help_text;
    // the balloon's buffer holds 1024 units: a long help text is cut to it
    if (t.size() > TIP_UNITS - 1) t.resize(TIP_UNITS - 1);
    return t;
}

// One loop serves both directions by counting along the line and across the lines. Neighbours
// share a one-pixel border, hence the - 1 at each step: when the first element is 12 wide it
// starts at 2 and the next at 13. The limit keeps the end of the line free for the picture, so a
// client 100 wide with a picture of 16 gives 80.
void langbar_layout(const std::vector<langbar_element>& list, int cell_w, int cell_h, const langbar_rect& client,
                    int pic_w, int pic_h, bool vertical, std::vector<langbar_rect>* out, langbar_rect* shortcut) {
    out->assign(list.size(), langbar_rect{0, 0, 0, 0});
    // along: the flow's direction; across: the rows' (columns') direction
    int limit = vertical ? client.bottom - (pic_h + 4) : client.right - (pic_w + 4);
    int end = vertical ? client.right : client.bottom;
    int along = 2, across = 2, line_extent = 0, last_along = 0;
    bool first_in_line = true;
    for (size_t i = 0; i < list.size(); i++) {
        int w = langbar_element_width(list[i], cell_w), h = cell_h + 4;
        int size_along = vertical ? h : w, size_across = vertical ? w : h;
        // another element joins the line while the one before it ends within the limit
        if (!first_in_line && along + last_along - 1 > limit) {
            // a new line, while the last one's extent still fits below it
            across += line_extent - 1;
            // This element and those after it keep the empty rectangle set at the start, which the
            // window code takes as not shown.
            if (across + line_extent - 1 > end) break;
            along = 2;
            first_in_line = true;
        }
        langbar_rect r = vertical ? langbar_rect{across, along, across + w, along + h}
                                  : langbar_rect{along, across, along + w, across + h};
        (*out)[i] = r;
        last_along = size_along;
        line_extent = size_across;
        along += size_along - 1;
        first_in_line = false;
    }
    *shortcut = vertical ? langbar_rect{client.left + 2, limit + 2, client.left + 2 + pic_w, limit + 2 + pic_h}
                         : langbar_rect{limit + 2, client.top + 2, limit + 2 + pic_w, client.top + 2 + pic_h};
}
