// The Object Properties sheet's page list for a name, its size text and the
// check a name must pass to be exported.
#include "object_properties_pages.h"

#include <cstdio>
#include <cwctype>

// Turns the facts of a name into the numbers and texts the sheet works with, touching no window.
// The page kinds come out in the order the sheet adds its tabs, and template_of gives each number
// its controls: a function inside a .NET type yields 0, 1, 3, 13. The size text, the caption and
// the name check keep no state and do not depend on that list.
std::vector<int> properties_page_kinds(const properties_name_facts& f) {
    std::vector<int> k{0};
    bool fn = f.name_class == 3 || f.name_class == 4;
    bool ns = f.name_class == 9;
    bool value = f.name_class == 1 || f.name_class == 2 || fn || f.system_variable || f.gui_placeholder;
    if (value || (ns && f.gui_drawable)) k.push_back(1);
    if (ns && f.gui_has_events) k.push_back(4);
    if (fn) k.push_back(3);
    if (f.ole_member) k.push_back(5);
    if (f.ole_enumeration) k.push_back(11);
    // The .NET set is tested first, so a namespace never gets both sets of export pages.
    if (ns && f.net_type) {
        k.insert(k.end(), {15, 16, 17});
    } else if (ns && f.ole_server) {
        k.insert(k.end(), {8, 9, 10});
    } else if (f.in_net_type && (fn || f.name_class == 2)) {
        k.push_back(fn ? 13 : 14);
    } else if (f.in_ole_server && (fn || f.name_class == 2)) {
        k.push_back(fn ? 6 : 7);
    }
    return k;
}

int properties_export_member_kind(int page_kind) {
    switch (page_kind) {
        case 6: case 9: case 13: case 16: return 0;
        case 8: case 15: return 1;
        case 7: case 10: case 14: case 17: return 2;
        default: return -1;
    }
}

std::string format_byte_size(uint64_t size, bool with_bytes) {
    if (size == ~uint64_t(0)) return "N/A";
    static const char* const units[] = {"b", "Kb", "Mb", "Gb", "Tb", "Pb", "Eb", "Zb", "Yb"};
    double x = double(size);
    int u = 0;
    while (x > 1024 && u < 8) x /= 1024, u++;
    char buf[64];
    // Pads with blanks on the right, which are cut off below: 1000000 is divided once and gives
    // "976.6Kb".
    snprintf(buf, sizeof buf, "%-9.4g", x);
    std::string out(buf);
    if (size_t blank = out.find(' '); blank != std::string::npos) out.resize(blank);
    out += units[u];
    if (with_bytes) {
        // sizes are 64-bit: a large workspace object is no negative count
        snprintf(buf, sizeof buf, " (%llu bytes)", static_cast<unsigned long long>(size));
        out += buf;
    }
    return out;
}

std::string properties_caption(const std::string& qualified_name) { return qualified_name + " - Properties"; }

bool export_name_acceptable(const std::u32string& name) {
    // The loop alone would accept an empty name.
    if (name.empty()) return false;
    for (char32_t c : name)
        if (!std::iswalnum(wint_t(c))) return false;
    return true;
}
