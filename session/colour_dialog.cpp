// The colour-scheme dialog's work on the element table and the stored
// schemes.
#include "colour_dialog.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "colour_pages.h"
#include "colour_sets.h"
#include "../platform/dialogs/questions.h"
#include "../platform/settings/registry_store.h"

// Moves scheme colours between the current colour set, the element table that the controls and
// pictures work on, and the stored schemes. Opening fills the table from the current set and
// choosing a scheme fills it from stored records; colour edits then stay in the table until Apply
// copies them back to the set and saves. scheme_dialog carries the selection, the hot key and the
// name of the edited scheme from call to call, so scheme_dialog_open must run first. An element
// with both colours takes two neighbouring table entries with the same index, the foreground
// directly before the background.
scheme_dialog_state scheme_dialog;

namespace {

constexpr const char16_t* CAPTION = u"Tavrel APL-64 Colour Schemes";
constexpr const char16_t* ERROR_TEXT = u"There is an error with the selected scheme";

// Red goes in the lowest byte, so {255, 128, 0} becomes 0x0080FF; scheme_dialog_apply unpacks in
// the same order.
uint32_t value_of(const uint8_t rgb[3]) { return uint32_t(rgb[0]) | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]) << 16; }

// Cuts the name at 255 units and adds the terminator, so the target needs room for 256.
void copy_name(char16_t* to, const std::u16string& from) {
    size_t n = from.size() < 255 ? from.size() : 255;
    memcpy(to, from.data(), n * sizeof(char16_t));
    to[n] = 0;
}

// Red comes first, from the low byte: 0x0080FF reads "255:128:0".
std::u16string decimal_rgb(uint32_t c) {
    char b[40];
    snprintf(b, sizeof b, "%i:%i:%i", int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    return std::u16string(b, b + strlen(b));
}

// Every background entry of the page but Searched Text's takes the colour,
// in the table and in the picture.
void page_set_all_backgrounds(int page, uint32_t colour) {
    for (int i = 0; i < COLOUR_ELEMENTS; i++) {
        colour_element& e = colour_elements[i];
        if (e.page != page || !(e.kind & CK_BG) || e.index == 150) continue;
        e.colour = colour;
        colour_page_set_element(page, i);
    }
}

}  // namespace

// Bold and italic live in the kind byte beside the foreground and background bits, so a reload
// changes those two bits and keeps the others.
void scheme_page_load_colours(int page) {
    const colour_set* cur = colour_set_of(SET_CURRENT);
    for (colour_element& e : colour_elements) {
        if (e.page != page) continue;
        if (e.kind & CK_BG) {
            e.colour = value_of(cur->bg[e.index]);
        } else if (e.kind & CK_FG) {
            e.colour = value_of(cur->fg[e.index]);
            e.kind = uint8_t((e.kind & ~(CK_BOLD | CK_ITALIC)) | (cur->attr[e.index] & (CK_BOLD | CK_ITALIC)));
        }
    }
    // Must follow the loop: with a single background, entry 254 replaces the separate backgrounds
    // just read from the set.
    if (page == 0 && colour_settings.single_bcol) page_set_all_backgrounds(0, value_of(cur->bg[254]));
    colour_page_recolour(page);
}

void scheme_dialog_open() {
    scheme_dialog = scheme_dialog_state{};
    // The names are kept before any control can change them, as scheme_dialog_cancel writes them
    // back.
    scheme_dialog.saved_scheme = colour_settings.scheme_name;
    scheme_dialog.saved_session = colour_settings.session_scheme_name;
    for (int page = 0; page < 4; page++) scheme_page_load_colours(page);
    scheme_dialog.edited = colour_settings.scheme_name;
    const scheme_hot_key* k = scheme_hot_key_find(colour_settings.scheme_name);
    scheme_dialog.hot_key = k ? k->code : 0;
    scheme_dialog.mask = colour_settings.mask;
    scheme_dialog.changed = false;
}

void scheme_dialog_select(int position) {
    if (position < 0 || position >= COLOUR_ELEMENTS) {
        scheme_dialog.current = -1;
        return;
    }
    // A hit on the background half of a pair moves to its foreground: if entries 10 and 11 share
    // an index, 11 selects 10. A background without such a neighbour stays selected itself.
    if (position > 0 && colour_elements[position - 1].index == colour_elements[position].index &&
        (colour_elements[position].kind & CK_BG) && (colour_elements[position - 1].kind & CK_FG))
        position--;
    scheme_dialog.current = position;
}

void scheme_status_text(int p, std::u16string* part0, std::u16string* part1) {
    part0->clear(), part1->clear();
    // Out of range, or an entry of kind 0, leaves both parts empty, which the window shows as a
    // blank status line.
    if (p < 0 || p >= COLOUR_ELEMENTS || !colour_elements[p].kind) return;
    const colour_element& e = colour_elements[p];
    *part0 = u"Colour for " + std::u16string(e.name ? e.name : u"");
    *part1 = decimal_rgb(e.colour);
    // The second colour is added only when the next entry is the nameless background of the same
    // element, giving for example "255:0:0 on 255:255:255".
    if (p + 1 < COLOUR_ELEMENTS && (colour_elements[p + 1].kind & CK_BG) && colour_elements[p + 1].index == e.index &&
        !colour_elements[p + 1].name)
        *part1 += u" on " + decimal_rgb(colour_elements[p + 1].colour);
}

int scheme_dialog_set_colour(int button, uint32_t colour) {
    int t = scheme_dialog.current;
    if (t < 0) return 0;
    // The selection rests on the foreground of a pair, so the background button (64) steps to the
    // next entry. If the selected entry is itself a background, it takes the colour directly.
    if (button == 64 && t < 74 && (colour_elements[t + 1].kind & CK_BG) &&
        colour_elements[t + 1].index == colour_elements[t].index)
        t++;
    colour_element& e = colour_elements[t];
    // In single-background mode one changed background on page 0 changes its neighbours too; index
    // 150 keeps a colour of its own.
    if (e.page == 0 && colour_settings.single_bcol && (e.kind & CK_BG) && e.index != 150)
        page_set_all_backgrounds(0, colour);
    else {
        e.colour = colour;
        colour_page_set_element(e.page, t);
    }
    scheme_dialog.changed = true;
    return 0;
}

bool scheme_dialog_choose(const std::u16string& name) {
    // Done before edited is replaced, since the shown hot key still belongs to the scheme being
    // left.
    if (!scheme_dialog.edited.empty() &&
        scheme_hot_key_claim(0, scheme_dialog.edited.c_str(), scheme_dialog.hot_key))
        scheme_hot_key_store(scheme_dialog.edited.c_str(), scheme_dialog.hot_key);
    size_t size = scheme_stored_size(name.c_str());
    if (!size) {
        MessageBoxW(0, ERROR_TEXT, CAPTION, MB_OK);
        return false;
    }
    // The names change before the data is read; a short read or a bad record count below empties
    // both again, so that Apply won't save under a scheme that failed to load.
    scheme_dialog.edited = name;
    copy_name(colour_settings.scheme_name, name);
    std::vector<uint8_t> data(size);
    std::u16string path = u"Colours\\Schemes\\" + name + u"\\Data";
    if (settings_read_binary(path.c_str(), data.data(), size) != size || scheme_record_count(data.data(), size) < 0) {
        MessageBoxW(0, ERROR_TEXT, CAPTION, MB_OK);
        scheme_dialog.edited.clear();
        colour_settings.scheme_name[0] = 0;
        return false;
    }
    // Cleared first so that, after the records are read, the flag marks just the entries this
    // scheme supplied.
    for (colour_element& e : colour_elements) e.kind &= uint8_t(~CK_LOADED);
    long n = scheme_record_count(data.data(), size);
    for (long k = 0; k < n; k++) {
        // Records are five bytes after a four-byte head: index, kind, red, green, blue. Record 2
        // starts at byte 14.
        const uint8_t* r = data.data() + 4 + 5 * k;
        uint8_t kind = scheme_decode_kind(r[1]);
        for (colour_element& e : colour_elements) {
            // Index and side must both match, so a foreground record never colours the background
            // entry with the same index.
            if (e.index != r[0] || !e.kind || ((e.kind & CK_BG) != 0) != (kind == CK_BG)) continue;
            e.colour = uint32_t(r[2]) | uint32_t(r[3]) << 8 | uint32_t(r[4]) << 16;
            e.kind = uint8_t((e.kind & (CK_FG | CK_BG)) | (kind & (CK_BOLD | CK_ITALIC)) | CK_LOADED);
        }
    }
    // Page 0 backgrounds the scheme left out take the colour of entry 254, or 0 if the table has
    // no such entry. This needs the CK_LOADED marks set above.
    uint32_t background = 0;
    for (const colour_element& e : colour_elements)
        if (e.page == 0 && e.index == 254 && (e.kind & CK_BG)) background = e.colour;
    for (colour_element& e : colour_elements)
        if (e.page == 0 && (e.kind & CK_BG) && !(e.kind & CK_LOADED)) e.colour = background;
    for (int page = 0; page < 4; page++) colour_page_recolour(page);
    const scheme_hot_key* h = scheme_hot_key_find(name.c_str());
    scheme_dialog.hot_key = h ? h->code : 0;
    scheme_dialog.changed = true;
    return true;
}

bool scheme_dialog_save_as(const std::u16string& suggested) {
    std::u16string name = suggested;
    if (ask_text(0, CAPTION, u"Enter new scheme name", &name) != IDOK) return false;
    // Cut before the lookup and the save, so the stored name equals the one copy_name keeps.
    if (name.size() > 255) name.resize(255);
    if (name.empty()) return false;
    // A size other than 0 means the name is taken.
    if (scheme_stored_size(name.c_str())) {
        std::u16string q = u"ColorScheme " + name + u" already exists. Do you want to overwrite it?";
        if (MessageBoxW(0, q.c_str(), CAPTION, MB_YESNO) != IDYES) return false;
    }
    if (!scheme_save(0, name.c_str(), scheme_dialog.hot_key)) return false;
    scheme_dialog.edited = name;
    copy_name(colour_settings.scheme_name, name);
    return true;
}

void scheme_dialog_delete(const std::u16string& name) {
    std::u16string q = u"Are you sure you want to delete color scheme " + name + u"?";
    if (MessageBoxW(0, q.c_str(), u"Tavrel APL-64 Colours", MB_YESNO) != IDYES) return;
    HKEY key;
    if (registry_open_key(u"Colours\\Schemes", KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegDeleteTreeW(key, name.c_str());
        RegDeleteKeyW(key, name.c_str());
        RegCloseKey(key);
        scheme_hot_key_list_build();
        scheme_dialog.hot_key = 0;
    }
    // With no edited name, a later Apply updates the current set but saves no scheme, so the
    // deleted one isn't written again.
    scheme_dialog.edited.clear();
    colour_settings.scheme_name[0] = 0;
}

void scheme_dialog_apply() {
    colour_set* cur = colour_set_of(SET_CURRENT);
    for (const colour_element& e : colour_elements) {
        uint8_t rgb[3] = {uint8_t(e.colour), uint8_t(e.colour >> 8), uint8_t(e.colour >> 16)};
        if (e.kind & CK_BG) {
            memcpy(cur->bg[e.index], rgb, 3);
            // Bit 2 records that the index has a background and bit 1 that it has a foreground; an
            // index with both ends up with 3.
            cur->given[e.index] |= 2;
        } else if (e.kind & CK_FG) {
            memcpy(cur->fg[e.index], rgb, 3);
            cur->attr[e.index] = e.kind;
            cur->given[e.index] |= 1;
        }
    }
    if (!scheme_dialog.edited.empty()) scheme_save(0, scheme_dialog.edited.c_str(), scheme_dialog.hot_key);
    // settings_write_* write nothing in run-time mode
    char b[16];
    snprintf(b, sizeof b, "%i", scheme_dialog.mask);
    std::u16string mask(b, b + strlen(b));
    settings_write_string(u"Colours\\Settings", mask.c_str());
    settings_write_string(u"Colours\\SessionSchemeName", colour_settings.session_scheme_name);
    settings_write_string(u"Colours\\SchemeName", colour_settings.scheme_name);
    settings_write_int(u"Colours\\SingleBcol", colour_settings.single_bcol);
    settings_write_int(u"Colours\\ShowIdioms", colour_settings.show_idioms);
    load_colour_settings();
    scheme_dialog.changed = false;
}

// Colours need no undo here, because the table is filled again from the current set at the next
// opening.
void scheme_dialog_cancel() {
    copy_name(colour_settings.scheme_name, scheme_dialog.saved_scheme);
    copy_name(colour_settings.session_scheme_name, scheme_dialog.saved_session);
}

bool scheme_dialog_single_background(bool on, int page) {
    if (on && MessageBoxW(0,
                          u"Using a single background color will delete all background information from the current "
                          u"scheme. Continue ?",
                          u"Tavrel APL-64 Colours", MB_YESNO) != IDYES)
        return false;
    colour_settings.single_bcol = on;
    // The shared colour is entry 254 of the current set, not an unsaved edit in the table.
    // Switching off leaves the backgrounds as they are.
    if (on) page_set_all_backgrounds(page, colour_set_bg(colour_set_of(SET_CURRENT), 254));
    scheme_dialog.changed = true;
    return true;
}
