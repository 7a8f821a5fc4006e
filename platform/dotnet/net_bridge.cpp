// The .NET bridge stand-in: a list of dotted type names and the one question
// the session asks of it (which names continue a typed text).
#include "net_bridge.h"
#include <string>
#include <vector>
#include "completion.h"

namespace {

// Feeds name completion from a list of dotted names: once net_bridge_install has set the hook, a
// typed text is matched against the list in the order it was filled, and the hook declines while
// the list is empty.
std::vector<std::u16string> types;

bool net_completion_names(const char32_t* text, size_t n, completion_name_fn fn, void* context) {
    if (!net_bridge_loaded()) return false;
    net_type_names(text, n, fn, context);
    return true;
}

}  // namespace

bool net_bridge_loaded() { return !types.empty(); }

void net_type_names(const char32_t* text, size_t n, void (*fn)(const char16_t* name, void* context),
                    void* context) {
    size_t start = 0;
    for (size_t i = 0; i < n; i++)
        if (text[i] == U'.') start = i + 1;
    std::vector<std::u16string> given;
    for (const std::u16string& t : types) {
        // A name shorter than the text cannot continue it, and this check also keeps the
        // comparison below inside the name.
        if (t.size() < n) continue;
        bool same = true;
        for (size_t i = 0; i < n && same; i++) same = char32_t(t[i]) == text[i];
        if (!same) continue;
        // The search starts at the text's end, not at start: "System.Te" against
        // System.Text.Encoding has start 7 and end 11, which gives "Text".
        size_t end = t.find(u'.', n);
        std::u16string part = t.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        bool seen = false;
        for (const std::u16string& g : given) seen = seen || g == part;
        if (seen) continue;
        given.push_back(part);
        fn(part.c_str(), context);
    }
}

void net_bridge_install() { completion_net_names_hook = net_completion_names; }

void net_bridge_add_type(const char16_t* full_name) { types.push_back(full_name); }
void net_bridge_reset() { types.clear(); }
