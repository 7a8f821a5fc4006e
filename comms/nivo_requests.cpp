// The client's requests on text: completion of the line being typed, editing
// the name at a position, a value tip for a name, and saving the session log.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "completion.h"
#include "utf8form.h"
#include "nivo.h"
#include "nivo_windows.h"
#include "names.h"
#include "../session/editor.h"
#include "../session/session_log.h"
#include "../session/session_logfile.h"
#include "../session/value_tip_text.h"
#include "../session/window_space.h"

namespace {

// Work lists live here: an APL error may leave a handler without running
// destructors.
std::u32string line_store, name_store;
std::vector<std::string> options_store;
std::vector<const char*> options_list;
std::vector<std::u32string> tip_lines;

void decode(const char* s, std::u32string* out) {
    out->clear();
    size_t n = s ? strlen(s) : 0;
    for (size_t i = 0; i < n;) {
        uint32_t c;
        unsigned k = utf8_decode_char(reinterpret_cast<const uint8_t*>(s + i), n - i, &c);
        if (!k) c = 0xFFFD, k = 1;
        *out += char32_t(c);
        i += k;
    }
}

std::string utf8(const char32_t* s, size_t n) {
    std::string out;
    char b[8];
    for (size_t i = 0; i < n; i++) out.append(b, utf8_encode_char(uint32_t(s[i]), b));
    return out;
}

nivo_arg int_arg(const char* name, int32_t v) { return nivo_arg{name, NA_INT, uint64_t(uint32_t(v)), 0, 0}; }

// 0 names the session; any other token must be a window's.
bool known_window(int32_t token) { return token == 0 || (token > 0 && editor_window_by_key(token)); }

// Reads "line" (a text) into line_store: false when it is not there.
bool read_line(word* args, const char* name) {
    nivo_arg line{name, NA_TEXT, 0, 0, 0};
    if (nivo_get_args(args, &line) != 1) return false;
    decode(reinterpret_cast<const char*>(line.v0), &line_store);
    nivo_arg_release(&line);
    return true;
}

void add_option(const char32_t* text, size_t n, void*) {
    std::string s = utf8(text, n);
    // each candidate once, in the order first offered
    for (const std::string& o : options_store)
        if (o == s) return;
    options_store.push_back(s);
}

}  // namespace

void nivo_get_autocomplete(int, word* args) {
    nivo_arg pos{"pos", NA_INT, 0, 0, 0}, win{"win", NA_INT, 0, 0, 0}, token{"token", NA_INT, 0, 0, 0};
    nivo_get_args(args, &pos, &win, &token);
    // the token may be left out: it is then 0
    if (!read_line(args, "line") || pos.status || win.status) return;
    int32_t w = int32_t(win.v0), p = int32_t(pos.v0);
    if (!known_window(w)) return;
    options_store.clear();
    options_list.clear();
    size_t skip = 0;
    static char32_t prefix[COMPLETION_LINE_MAX + 1];
    size_t pn = 0;
    size_t at = p < 0 ? 0 : size_t(p) > line_store.size() ? line_store.size() : size_t(p);
    uint32_t mode = w ? CF_TRACER | CF_NAMES : CF_SESSION | CF_NAMES;
    const char32_t* text_at = line_store.data();
    size_t lead = 0;
    while (lead < at && text_at[lead] == U' ') lead++;
    const char32_t* from = text_at + lead;
    pn = at - lead;
    // a system command completes as a whole; else the name path at the caret
    if (lead < at && text_at[lead] == U')') mode |= CF_COMMANDS;
    else if (completion_prefix_extract(text_at, line_store.size(), at, prefix, &pn)) from = prefix;
    if (pn && from[0] == U':') mode |= CF_KEYWORDS;
    // a window's names are those of the namespace its text stands in
    bool entered = window_space_enter(w ? editor_window_by_key(w) : nullptr);
    if (pn) completion_candidates(from, pn, mode, add_option, nullptr, &skip);
    if (entered) pop_space_frame();
    for (const std::string& o : options_store) options_list.push_back(o.c_str());
    nivo_arg t = int_arg("token", token.status ? 0 : int32_t(token.v0)), s = int_arg("skip", int32_t(skip));
    nivo_arg o{"options", NA_TEXTS, options_list.size(), reinterpret_cast<uint64_t>(options_list.data()), 0};
    nivo_send("ReplyGetAutocomplete", &t, &s, &o);
}

void nivo_edit(int, word* args) {
    nivo_arg pos{"pos", NA_INT, 0, 0, 0}, win{"win", NA_INT, 0, 0, 0};
    nivo_get_args(args, &pos, &win);
    if (!read_line(args, "text") || pos.status || win.status) return;
    int32_t w = int32_t(win.v0);
    if (!known_window(w)) return;
    long p = int32_t(pos.v0);
    bool blank = line_store.find_first_not_of(U' ') == std::u32string::npos;
    if (blank) {
        // the window's own line at the position
        edit_window* ew = w ? editor_window_by_key(w) : nullptr;
        if (!ew) return;
        line_store = edit_line_at(&ew->text, ew->text.cursor_row);
    }
    std::u32string& name = name_store;
    name = edit_name_at(line_store, p);
    if (name.empty() && !blank) {
        // the text is the name itself
        size_t a = line_store.find_first_not_of(U' '), b = line_store.find_last_not_of(U' ');
        name = line_store.substr(a, b - a + 1);
    }
    if (name.empty() || name[0] == U'⎕') return;
    // a window's name is one of its namespace: named from the current one
    static char32_t prefix[1024];
    long k = window_space_prefix(w ? editor_window_by_key(w) : nullptr, prefix, 1024);
    if (k < 0) return;  // no name from here reaches it
    if (k) name.insert(0, prefix, size_t(k));
    editor_open(name.data(), name.size(), 0, 0, false, 0);
    nivo_windows_sync();
}

void nivo_save_log(int, word*) {
    if (session_line(0)) session_log_save_at_exit();
}

// The value tip: the lines a view of the name at the position would show.
void nivo_get_value_tip(int, word* args) {
    nivo_arg win{"win", NA_INT, 0, 0, 0}, pos{"pos", NA_INT, 0, 0, 0}, token{"token", NA_INT, 0, 0, 0},
        width{"maxWidth", NA_INT, 0, 0, 0}, height{"maxHeight", NA_INT, 0, 0, 0};
    nivo_get_args(args, &win, &pos, &token, &width, &height);
    if (!read_line(args, "line") || win.status || pos.status || token.status) return;
    int32_t w = int32_t(win.v0), p = int32_t(pos.v0);
    int32_t max_width = width.status ? -1 : int32_t(width.v0), max_height = height.status ? -1 : int32_t(height.v0);
    if (!known_window(w) || p < 0 || size_t(p) > line_store.size()) return;
    std::u32string& name = name_store;
    name = edit_name_at(line_store, p);
    if (name.empty()) return;
    // the first match at or after the candidate start
    size_t n = name.size(), start = 0, end = 0;
    size_t first = size_t(p) > n ? size_t(p) - n : 0;
    for (size_t i = first; i + n <= line_store.size(); i++)
        if (!line_store.compare(i, n, name)) {
            start = i;
            end = i + n;
            break;
        }
    // the name is read where the window's text stands
    bool entered = window_space_enter(w ? editor_window_by_key(w) : nullptr);
    int name_class = value_tip_lines(name.data(), name.size(), max_width, max_height, &tip_lines);
    if (entered) pop_space_frame();
    if (!name_class) return;
    options_store.clear();
    options_list.clear();
    for (const std::u32string& l : tip_lines) options_store.push_back(utf8(l.data(), l.size()));
    for (const std::string& o : options_store) options_list.push_back(o.c_str());
    nivo_arg t = int_arg("token", int32_t(token.v0)), c = int_arg("class", name_class),
             s = int_arg("startCol", int32_t(start)), e = int_arg("endCol", int32_t(end));
    nivo_arg tip{"tip", NA_TEXTS, options_list.size(), reinterpret_cast<uint64_t>(options_list.data()), 0};
    nivo_send("ValueTip", &t, &tip, &c, &s, &e);
}
