// The language bar's elements: loaded from and saved to the settings store
// (one subkey per element under "LanguageBar\Elements"), kept in order, and
// the texts and sizes each element shows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t LB_BLANK = 1, LB_SHORTCUT = 2;

struct langbar_element {
    std::u16string name;          // "nnn:text", or "<blank>" for an inserted gap
    std::u16string help_text;     // lines joined by CR LF
    std::u16string display;       // empty for a blank
    std::u16string description;
    std::u16string help_topic;
    char16_t apl_char[2];
    uint32_t flags;
};

// The elements in their order; empty when the key cannot be opened.
std::vector<langbar_element> langbar_load();
// Rewrites the key: subkeys numbered 002, 004, 006 ... in list order.
bool langbar_save(const std::vector<langbar_element>& list);
// Whether a goes before b: by the numbers before ":", a name with ":" before
// one without, names without ":" by code units.
bool langbar_name_before(const std::u16string& a, const std::u16string& b);
// An inserted gap.
langbar_element langbar_blank();
// The width in pixels of an element on a bar whose cells are cell wide.
int langbar_element_width(const langbar_element& e, int cell);
// The balloon text: the key that types the element's character, by the
// character keys (or "Not available on this layout"), and its help text,
// within 1024 units.
std::u16string langbar_tooltip_text(const langbar_element& e);

// Where each element goes on a bar of client rectangle client with cells of
// cell_w by cell_h and the keyboard picture pic_w by pic_h: out[i] for
// list[i] (empty when it finds no room), *shortcut for the picture.
struct langbar_rect {
    int left, top, right, bottom;
};
void langbar_layout(const std::vector<langbar_element>& list, int cell_w, int cell_h, const langbar_rect& client,
                    int pic_w, int pic_h, bool vertical, std::vector<langbar_rect>* out, langbar_rect* shortcut);
