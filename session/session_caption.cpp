// The session's caption from its template; refreshed whenever the
// workspace name changes.
#include "session_caption.h"
#include "config_lookup.h"
#include "../apl/dudav/src/caption_text.h"

void (*session_caption_hook)(const std::u32string& caption) = nullptr;

namespace {

constexpr size_t CAPTION_MAX = 256;  // characters a caption keeps
std::u32string current;

std::u32string widen(const char16_t* s) {
    std::u32string r;
    for (; s && *s; s++) r += char32_t(*s);
    return r;
}

std::u32string upper(std::u32string s) {
    for (char32_t& c : s)
        if (c >= U'a' && c <= U'z') c -= 32;
    return s;
}

std::u32string field_value(const std::u32string& written, const std::u32string& title) {
    std::u32string field = upper(written);
    char32_t buffer[1024];
    if (field == U"TITLE") return title;
    if (field == U"PRODUCT") return U"Tavrel APL-64";
    if (field == U"WSID") return std::u32string(buffer, caption_workspace_name(buffer, 1024));
    if (field == U"SNSID" || field == U"NSID") {
        std::u32string p(buffer, caption_space_path(buffer, 1024, field == U"SNSID"));
        return p.empty() ? p : U"(" + p + U")";
    }
    return U"{" + written + U"}";
}



}  // namespace

std::u32string caption_template(const char16_t* name, const char16_t* dflt) {
    std::u16string key = u"Captions\\";
    key += name;
    const char16_t* v = config_value_lookup(key.c_str());
    if (v && *v) return widen(v);
    v = config_value_lookup(u"Captions\\default");
    return v ? widen(v) : widen(dflt);
}

std::u32string caption_expand(const std::u32string& tmpl, const std::u32string& title) {
    std::u32string out;
    for (size_t i = 0; i < tmpl.size();) {
        size_t close = tmpl[i] == U'{' ? tmpl.find(U'}', i) : std::u32string::npos;
        if (close == std::u32string::npos) {
            out += tmpl[i++];
            continue;
        }
        out += field_value(tmpl.substr(i + 1, close - i - 1), title);
        i = close + 1;
    }
    return out;
}

bool session_update_caption() {
    std::u32string c = caption_expand(caption_template(u"SESSION", u"{WSID} {SNSID}- {PRODUCT}"), U"Session");
    if (c.size() > CAPTION_MAX) c.resize(CAPTION_MAX);
    if (c == current) return false;
    current = c;
    if (session_caption_hook) session_caption_hook(current);
    return true;
}

const std::u32string& session_caption() { return current; }

void session_caption_forget() { current.clear(); }



// ⎕WSID changes in the middle of )LOAD, )CLEAR and the like, where the
// workspace cannot be read: the caption is computed again each time the
// session waits for a line (which also follows )CS).
void session_caption_refresh() { session_update_caption(); }
