// Help lookup: words classified by the tables of glyphs, system names,
// keywords, commands and GUI names, shown as pages of the help files; an
// unknown word goes to the external help address.
#include "help_lookup.h"
#include "utf8form.h"
#include <cstdio>
#include <cwctype>
#include "../gui/gui_model.h"
#include "../platform/html_help/html_help.h"
#include "config_lookup.h"
#include "object_properties_sheet.h"
#include "session_log.h"
#include "syscmd.h"
#include "sysnames.h"
#include "tokens.h"
#include "../platform/shell_open/shell_open.h"
#include "../apl/dudav/src/dmx.h"

namespace {

// Finds the help for a word and opens it. help_classify sorts the word into a kind and a code,
// help_topic turns these into a page path inside a help file, and help_for_word joins folder,
// file, page and extension and shows the result through the help_viewer pointer. Unknown words and
// user commands leave that path and open an address or file through the shell. help_topic_only
// borrows the same path with another viewer to learn the page without showing it. Paths grow in
// fixed buffers through put and put32, which refuse text that does not fit.
constexpr size_t HELP_TEXT_MAX = 1024;

struct glyph_topic {
    char32_t glyph;
    const char16_t* topic;
};

// Topics are relative to "Language/", which help_topic puts in front, and several glyphs may share
// a page. A single character that is not listed here has no help page.
const glyph_topic glyph_topics[] = {
    {U'\'', u"Symbols/Special Symbols"}, {U'⍺', u"Symbols/Special Symbols"}, {U'⍵', u"Symbols/Special Symbols"},
    {U'_', u"Symbols/Special Symbols"}, {U'¯', u"Symbols/Special Symbols"}, {U'∆', u"Symbols/Special Symbols"},
    {U'⍙', u"Symbols/Special Symbols"}, {U'∇', u"Symbols/Special Symbols"}, {U';', u"Symbols/Special Symbols"},
    {U'⍫', u"Symbols/Special Symbols"}, {U'#', u"Symbols/Special Symbols"}, {U':', u"Symbols/Special Symbols"},
    {U'{', u"Symbols/Brackets"}, {U'}', u"Symbols/Brackets"}, {U'[', u"Symbols/Brackets"},
    {U'(', u"Symbols/Brackets"}, {U')', u"Symbols/Brackets"}, {U']', u"Symbols/Brackets"},
    {U'⋄', u"Defined Functions and Operators/Statements"}, {U'⍝', u"Defined Functions and Operators/Statements"},
    {U'⌶', u"Symbols/IBeam"}, {U'.', u"Symbols/Dot"}, {U'⍬', u"Symbols/Zilde Symbol"},
    {U'⊢', u"Symbols/Right Tack"}, {U'⊣', u"Symbols/Left Tack"}, {U'⌷', u"Symbols/Index Symbol"},
    {U'¨', u"Symbols/Dieresis"}, {U'⍨', u"Symbols/Dieresis Tilde"}, {U'⍣', u"Symbols/DieresisStar"},
    {U'/', u"Symbols/Slash"}, {U'⌿', u"Symbols/Slash Bar"}, {U'\\', u"Symbols/Slope"},
    {U'⍀', u"Symbols/Slope Bar"}, {U'<', u"Symbols/Less Than Sign"},
    {U'≤', u"Symbols/Less Than Or Equal To Sign"}, {U'=', u"Symbols/Equal Sign"},
    {U'≥', u"Symbols/Greater Than Or Equal To Sign"}, {U'>', u"Symbols/Greater Than Sign"},
    {U'≠', u"Symbols/Not Equal To"}, {U'∨', u"Symbols/Logical Or"}, {U'∧', u"Symbols/Logical And"},
    {U'⍱', u"Symbols/Nor Symbol"}, {U'⍲', u"Symbols/Nand Symbol"}, {U'-', u"Symbols/Minus Sign"},
    {U'+', u"Symbols/Plus Sign"}, {U'÷', u"Symbols/Divide Sign"}, {U'×', u"Symbols/Times Sign"},
    {U'?', u"Symbols/Question Mark"}, {U'*', u"Symbols/Star"}, {U'⍟', u"Symbols/Log"},
    {U'○', u"Symbols/Circle"}, {U'!', u"Symbols/Exclamation Mark"}, {U'⌹', u"Symbols/Domino"},
    {U'⌈', u"Symbols/Upstile"}, {U'⌊', u"Symbols/Downstile"}, {U'|', u"Symbols/Stile"},
    {U'∊', u"Symbols/Epsilon"}, {U'⍷', u"Symbols/Epsilon Underbar"}, {U'⍴', u"Symbols/Rho"},
    {U'⍳', u"Symbols/Iota"}, {U'~', u"Symbols/Tilde"}, {U'↑', u"Symbols/Up Arrow"},
    {U'↓', u"Symbols/Down Arrow"}, {U'∘', u"Symbols/Jot"}, {U'⊂', u"Symbols/Left Shoe"},
    {U'⊃', u"Symbols/Right Shoe"}, {U'∩', u"Symbols/Set Intersection"}, {U'∪', u"Symbols/Set Union"},
    {U'⊥', u"Symbols/Decode Symbol"}, {U'⊤', u"Symbols/Encode Symbol"}, {U',', u"Symbols/Comma"},
    {U'⍪', u"Symbols/Comma Bar"}, {U'⍒', u"Symbols/Grade Down"}, {U'⍋', u"Symbols/Grade Up"},
    {U'⍉', u"Symbols/Transpose"}, {U'⌽', u"Symbols/Circle Stile"}, {U'⊖', u"Symbols/Circle Bar"},
    {U'⍕', u"Symbols/Thorn Symbol"}, {U'⍎', u"Symbols/Execute Symbol"}, {U'≡', u"Symbols/Equal Underbar"},
    {U'≢', u"Symbols/Equal Underbar Slash"}, {U'&', u"Symbols/Ampersand"}, {U'→', u"Symbols/Right Arrow"},
    {U'←', u"Primitive Functions/Assignment"}, {U'⎕', u"System Functions/Evaluated Input Output"},
    {U'⍞', u"System Functions/Character Input Output"}, {U'⌸', u"Primitive Operators/Key"},
    {U'⍠', u"Primitive Operators/Variant"}, {U'⍤', u"Primitive Operators/Rank"},
};

const char16_t* glyph_topic_of(char32_t c) {
    for (const glyph_topic& g : glyph_topics)
        if (g.glyph == c) return g.topic;
    return nullptr;
}

// Folds only the letters a to z; accented letters and APL characters come back unchanged.
char32_t upper(char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; }

// Only the word is folded, so a table name must be in upper case to match. Both must also end
// together: "NC" does not match a name "NCX".
bool same_upper(const char32_t* w, size_t n, const char16_t* name) {
    size_t i = 0;
    for (; i < n && name[i]; i++)
        if (upper(w[i]) != char32_t(name[i])) return false;
    return i == n && !name[i];
}

// The part after the last dot.
void last_part(const char32_t** w, size_t* n) {
    // Searches from the end, so a.b.Form becomes Form. Without a dot pointer and count stay as
    // they are, and a dot at the very end leaves a count of 0.
    for (size_t i = *n; i-- > 0;)
        if ((*w)[i] == U'.') {
            *w += i + 1;
            *n -= i + 1;
            return;
        }
}

// Appends at *at and moves it on, so calls can be chained with &&. On false the buffer holds only
// part of the text, without a terminator after it, and must not be used.
bool put(char16_t* out, size_t cap, size_t* at, const char16_t* s) {
    for (; *s; s++) {
        if (*at + 1 >= cap) return false;
        out[(*at)++] = *s;
    }
    out[*at] = 0;
    return true;
}

bool put32(char16_t* out, size_t cap, size_t* at, const char32_t* s, size_t n) {
    for (size_t i = 0; i < n; i++) {
        char32_t c = s[i];
        if (c >= 0x10000) {
            // Such a character becomes two UTF-16 units, so two places and one for the terminator
            // must be free.
            if (*at + 2 >= cap) return false;
            (*at) += utf16_encode_char(c, out + (*at));
        } else {
            if (*at + 1 >= cap) return false;
            out[(*at)++] = char16_t(c);
        }
    }
    out[*at] = 0;
    return true;
}

}  // namespace

uint32_t help_classify(const char32_t* word, size_t n, uint32_t* code) {
    *code = 0;
    if (n == 0) return 0;
    // One character is looked up only as a glyph, so a single letter ends here with 0 and never
    // reaches the name tables.
    if (n == 1) {
        if (!glyph_topic_of(word[0])) return 0;
        *code = word[0];
        return HELP_SYMBOL;
    }
    // Refused before last_part, which would leave an empty name and so no first character to
    // switch on.
    if (word[n - 1] == U'.') return 0;
    last_part(&word, &n);
    if (n == 0) return 0;
    // The first character picks the table, and the names in it are compared without that
    // character.
    switch (word[0]) {
        case U']': return HELP_USER_COMMAND;
        case U'⎕': {
            static const struct { const char16_t* name; char32_t glyph; } glyph_names[] = {
                {u"U2360", U'⍠'}, {u"U2364", U'⍤'}, {u"U2338", U'⌸'}};
            // Tried before the system names, so that ⎕U2360 gives the same kind and code as the
            // glyph ⍠ itself.
            for (auto& g : glyph_names)
                if (same_upper(word + 1, n - 1, g.name)) {
                    *code = g.glyph;
                    return HELP_SYMBOL;
                }
            for (unsigned i = 0; i < SYSTEM_NAME_COUNT; i++) {
                const system_name_row& r = system_name_table[i];
                // A row may have no name, and same_upper would read through the null pointer.
                if (!r.name || !same_upper(word + 1, n - 1, r.name)) continue;
                *code = r.value & 0xFF;
                switch (r.cls) {
                    case SYSNAME_FUNCTION: return HELP_SYS_FUNCTION;
                    case SYSNAME_VARIABLE: return HELP_SYS_VARIABLE;
                    case SYSNAME_NILADIC: return HELP_SYS_NILADIC;
                    default: return HELP_SYS_OPERATOR;
                }
            }
            return 0;
        }
        case U':':
            for (unsigned i = 0; i < CTL_KEYWORD_COUNT; i++) {
                const ctl_keyword_record& r = ctl_keyword_table[i];
                if (!r.name || r.name[0] == u'd' || !same_upper(word + 1, n - 1, r.name)) continue;
                *code = r.code;
                return HELP_KEYWORD;
            }
            return 0;
        case U')':
            // The table ends at the row without a name. The row's index becomes the code, from
            // which help_topic fetches the name again.
            for (int i = 0; syscmd_table[i].name; i++)
                if (same_upper(word + 1, n - 1, syscmd_table[i].name)) {
                    *code = uint32_t(i);
                    return HELP_COMMAND;
                }
            return 0;
        default: {
            // The order settles names found in more than one table: a class wins over a property,
            // and a property over an event.
            if (gui_class_of_name(word, n) >= 0) return HELP_GUI_CLASS;
            if (gui_property_known(word, n)) return HELP_GUI_PROPERTY;
            if (gui_event_number(word, n) >= 0) return HELP_GUI_EVENT;
            // "on" and an event or method name find that name
            if (n > 2 && word[0] == U'o' && word[1] == U'n' && gui_event_number(word + 2, n - 2) >= 0)
                return HELP_GUI_EVENT;
            return 0;
        }
    }
}

bool help_topic(const char32_t* word, size_t n, char16_t* out, size_t capacity) {
    uint32_t code;
    uint32_t kind = help_classify(word, n, &code);
    size_t at = 0;
    if (capacity) out[0] = 0;
    const char32_t* w = word;
    size_t wn = n;
    // The classifier cuts only its own copies of the word, so the cut is repeated here. One
    // character is left whole, or the glyph '.' would be cut to nothing.
    if (n > 1) last_part(&w, &wn);
    switch (kind) {
        case HELP_SYMBOL:
            // The code and not the word selects the topic, so ⎕U2360 leads to "Language/Primitive
            // Operators/Variant".
            return put(out, capacity, &at, u"Language/") && put(out, capacity, &at, glyph_topic_of(char32_t(code)));
        case HELP_KEYWORD:
            return put(out, capacity, &at, u"Language/Control Structures/") && put32(out, capacity, &at, w, wn);
        case HELP_COMMAND:
            return put(out, capacity, &at, u"Language/System Commands/") &&
                   put(out, capacity, &at, syscmd_table[code].name);
        case HELP_SYS_FUNCTION: case HELP_SYS_VARIABLE: case HELP_SYS_NILADIC: case HELP_SYS_OPERATOR: {
            // the name as the classifier saw it: ⎕nc and ⎕NC share a page
            if (!put(out, capacity, &at, u"Language/System Functions/")) return false;
            for (size_t i = 0; i < wn; i++) {
                char32_t c = upper(w[i]);
                if (!put32(out, capacity, &at, &c, 1)) return false;
            }
            return true;
        }
        case HELP_GUI_CLASS:
            return put(out, capacity, &at, u"GUI/Objects/") && put32(out, capacity, &at, w, wn);
        case HELP_GUI_PROPERTY:
            return put(out, capacity, &at, u"GUI/Properties/") && put32(out, capacity, &at, w, wn);
        case HELP_GUI_EVENT: {
            // The prefix goes only when the whole name is no event itself, matching the order in
            // the classifier: onFoo becomes Foo unless an event is called onFoo.
            if (wn > 2 && w[0] == U'o' && w[1] == U'n' && gui_event_number(w, wn) < 0) w += 2, wn -= 2;
            return put(out, capacity, &at, u"GUI/MethodOrEvents/") && put32(out, capacity, &at, w, wn);
        }
        default: return false;
    }
}

bool external_help_address(const char16_t* templ, const char32_t* word, size_t n, char16_t* out, size_t capacity) {
    size_t at = 0;
    bool placed = false;
    if (capacity) out[0] = 0;
    for (const char16_t* t = templ; *t; t++) {
        // Only the first %s is replaced and later ones are copied as they stand: "q=%s&r=%s" with
        // the word ab gives "q=ab&r=%s". Reading t[1] is within bounds, since at worst it is the
        // terminator.
        if (!placed && t[0] == u'%' && t[1] == u's') {
            if (!put32(out, capacity, &at, word, n)) return false;
            placed = true;
            t++;
            continue;
        }
        char16_t one[2] = {*t, 0};
        if (!put(out, capacity, &at, one)) return false;
    }
    return true;
}

namespace {

// The help files by index (".chm" added) and the file serving each kind.
const char16_t* const help_file_table[] = {u"tavrel", u"tavrel", u"tavrel", u"tavrel", u"dialogs", u"tavrel"};
// Bounds the index into help_file_table and also into the pages of help_menu_page, so the tables
// and this count must change together.
constexpr int HELP_FILE_COUNT = 6;

// Answers an index into help_file_table, or -1 for a kind without a file. User commands have none
// and are handled before this is asked.
int help_file_of_kind(uint32_t kind) {
    switch (kind) {
        case HELP_SYMBOL: case HELP_SYS_FUNCTION: case HELP_SYS_VARIABLE: case HELP_SYS_NILADIC:
        case HELP_SYS_OPERATOR: case HELP_KEYWORD: case HELP_COMMAND: return 0;
        case HELP_GUI_CLASS: case HELP_GUI_PROPERTY: case HELP_GUI_EVENT: case HELP_GUI_METHOD: return 2;
        default: return -1;
    }
}

// The help folder: "TAVRELHELPDIR", else the installation folder.
bool help_folder(char16_t* out, size_t capacity, size_t* at) {
    *at = 0;
    if (capacity) out[0] = 0;
    const char16_t* f = config_value_lookup(u"TAVRELHELPDIR");
    // An empty value counts as a missing one.
    if (!f || !f[0]) f = config_value_lookup(u"TAVREL");
    if (!f) return false;
    // The value is copied at once, because the next lookup may reuse its buffer.
    return put(out, capacity, at, f);
}

// Whoever shows a page: the viewer, or the collector of help_topic_only.
uintptr_t (*help_viewer)(uintptr_t owner, const char16_t* file, unsigned command, uintptr_t data) = html_help;

void report_viewer_error() {
    // Takes the viewer's last error as text and prints it on one line, with '?' for each unit
    // outside ASCII; an empty text prints nothing.
    std::u16string d = html_help_last_error(0);
    if (d.empty()) return;
    // no Status window here: the viewer's complaint goes to standard error
    for (char16_t c : d) fputc(c < 0x80 ? int(c) : '?', stderr);
    fputc('\n', stderr);
}

}  // namespace

bool help_file_path(int file, char16_t* out, size_t capacity) {
    if (file < 0 || file >= HELP_FILE_COUNT) return false;
    size_t at;
    if (!help_folder(out, capacity, &at)) return false;
    // The test of at comes first, so an empty folder does not read before the buffer; it gets no
    // slash and the file name stays relative.
    if (at && out[at - 1] != u'/' && out[at - 1] != u'\\' && !put(out, capacity, &at, u"/")) return false;
    return put(out, capacity, &at, help_file_table[file]) && put(out, capacity, &at, u".chm");
}

uintptr_t show_help(unsigned kind, const char16_t* path, uintptr_t value) {
    char16_t text[HELP_TEXT_MAX + 1];
    size_t at = 0;
    switch (kind) {
        case 1: return help_viewer(0, path, HH_DISPLAY_TOPIC, 0);
        case 2: return 0;
        case 8:
            if (!put(text, HELP_TEXT_MAX + 1, &at, path) || !put(text, HELP_TEXT_MAX + 1, &at, u"::/dialogs.txt"))
                return 0;
            return help_viewer(0, text, HH_DISPLAY_TEXT_POPUP, value);
        case 11: return help_viewer(0, path, HH_DISPLAY_TOPIC, value);
        default:
            // An unlisted kind is noted but still handed on, with the kind itself as the viewer's
            // command.
            fputs("Unknown help command encountered\n", stderr);
            return help_viewer(0, path, kind, value);
    }
}

uint32_t help_for_word(const char32_t* word, size_t n) {
    uint32_t code;
    uint32_t kind = help_classify(word, n, &code);
    if (kind == 0) {
        // Only a word that begins with a letter goes outside; an unknown glyph or number does
        // nothing. The bound keeps the character within what a 16-bit wint_t can hold.
        if (n && word[0] < 0x10000 && iswalpha(wint_t(word[0]))) external_help(word, n);
        return 0;
    }
    if (kind == HELP_USER_COMMAND) {
        const char32_t* w = word;
        size_t wn = n;
        last_part(&w, &wn);
        // Drops the leading ], which the classifier has seen as the first character after the last
        // dot, so wn is at least 1.
        user_command_help(w + 1, wn - 1);
        return 0;
    }
    int file = help_file_of_kind(kind);
    // The one exit that answers with something other than 0: a known kind that no help file
    // serves.
    if (file < 0) return kind;
    char16_t path[HELP_TEXT_MAX + 1], topic[HELP_TEXT_MAX + 1];
    size_t at;
    if (!help_file_path(file, path, HELP_TEXT_MAX + 1) || !help_topic(word, n, topic, HELP_TEXT_MAX + 1)) return 0;
    // help_file_path does not report its length, so the end is searched for before more is added.
    at = 0;
    while (path[at]) at++;
    // For ⎕nc this makes the folder followed by "/tavrel.chm::/Language/System Functions/⎕NC.htm".
    if (!put(path, HELP_TEXT_MAX + 1, &at, u"::/") || !put(path, HELP_TEXT_MAX + 1, &at, topic) ||
        !put(path, HELP_TEXT_MAX + 1, &at, u".htm"))
        return 0;
    if (!show_help(1, path, kind | code)) report_viewer_error();
    return 0;
}

void external_help(const char32_t* word, size_t n) {
    const char16_t* use = config_value_lookup(u"UseExternalHelp");
    // Only the exact text "0" switches external help off; a missing or different value leaves it
    // on.
    if (use && use[0] == u'0' && use[1] == 0) return;
    const char16_t* t = config_value_lookup(u"ExternalHelpURL");
    if (!t || !t[0]) return;
    char16_t templ[HELP_TEXT_MAX + 1], address[HELP_TEXT_MAX + 1];
    size_t k = 0;
    for (; t[k] && k < HELP_TEXT_MAX; k++) templ[k] = t[k];
    templ[k] = 0;
    if (external_help_address(templ, word, n, address, HELP_TEXT_MAX + 1)) shell_open(address);
}

void user_command_help(const char32_t* name, size_t n) {
    char16_t key[HELP_TEXT_MAX + 1], path[HELP_TEXT_MAX + 1];
    size_t at = 0;
    // For the command ]demo the name is demo and the key "UserCommands\demo\Help".
    if (!put(key, HELP_TEXT_MAX + 1, &at, u"UserCommands\\") || !put32(key, HELP_TEXT_MAX + 1, &at, name, n) ||
        !put(key, HELP_TEXT_MAX + 1, &at, u"\\Help"))
        return;
    const char16_t* found = config_value_lookup(key);
    if (!found || !found[0]) return;
    // the lookup's buffer is shared: the folder's lookup would overwrite it
    char16_t v[HELP_TEXT_MAX + 1];
    at = 0;
    if (!put(v, HELP_TEXT_MAX + 1, &at, found)) return;
    // a value holding a folder (after a drive prefix) is a path of its own
    const char16_t* rest = v[0] && v[1] == u':' ? v + 2 : v;
    bool has_folder = false;
    for (const char16_t* c = rest; *c; c++)
        if (*c == u'/' || *c == u'\\') has_folder = true;
    at = 0;
    // A bare file name such as demo.htm is looked for in the help folder.
    if (!has_folder) {
        if (!help_folder(path, HELP_TEXT_MAX + 1, &at)) return;
        if (at && path[at - 1] != u'/' && !put(path, HELP_TEXT_MAX + 1, &at, u"/")) return;
    }
    if (!put(path, HELP_TEXT_MAX + 1, &at, v)) return;
    shell_open(path);
}

void help_menu_page(int n) {
    static const char16_t* const pages[] = {u"::/Language/Introduction/Language Elements.htm", u"",
                                            u"::/GUI/SummaryTables/GUIOverview.htm",
                                            u"::/relnotes15.0/Key Features.htm", u"",
                                            u"::/MiscPages/Licences Overview.htm"};
    // n picks the file and the page alike: 2 opens tavrel.chm at the GUI overview.
    if (n < 0 || n >= HELP_FILE_COUNT) return;
    char16_t path[HELP_TEXT_MAX + 1];
    size_t at = 0;
    if (!help_file_path(n, path, HELP_TEXT_MAX + 1)) return;
    while (path[at]) at++;
    if (!put(path, HELP_TEXT_MAX + 1, &at, pages[n])) return;
    if (!help_viewer(0, path, HH_DISPLAY_TOPIC, 0)) report_viewer_error();
}

int context_help(int control_id) {
    if (control_id == -1) return 1;
    char16_t path[HELP_TEXT_MAX + 1];
    // File 4 is dialogs.chm, and the control's number travels on as the value. The answer is 1
    // whether or not anything was shown.
    if (help_file_path(4, path, HELP_TEXT_MAX + 1)) show_help(8, path, uintptr_t(control_id));
    return 1;
}

namespace {
// Static, so the pointer that help_topic_only returns stays good until its next call overwrites
// the text.
char16_t collected_path[HELP_TEXT_MAX + 1];
uintptr_t collect_path(uintptr_t, const char16_t* file, unsigned, uintptr_t) {
    size_t at = 0;
    collected_path[0] = 0;
    put(collected_path, HELP_TEXT_MAX + 1, &at, file);
    // Non-zero counts as shown, which keeps help_for_word from reporting a viewer error.
    return 1;
}
}  // namespace

const char16_t* help_topic_only(const char32_t* text, size_t n) {
    if (n > HELP_TEXT_MAX) n = HELP_TEXT_MAX;
    // Cleared first, so a word that leads to no page answers an empty text and not the previous
    // path.
    collected_path[0] = 0;
    auto saved = help_viewer;
    // Catches only what goes through help_viewer; words sent to external_help or user_command_help
    // take their own way and leave the path empty.
    help_viewer = collect_path;
    help_for_word(text, n);
    // Without this, later help requests would be collected and no page would appear.
    help_viewer = saved;
    return collected_path;
}

void open_dmx_help() {
    const char* url = dmx_help_url();
    char16_t address[DMX_HELP_ADDRESS_UNITS + 1];
    size_t n = 0;
    for (; url[n]; n++) {
        // an address cut short would open some other page
        if (n == DMX_HELP_ADDRESS_UNITS) return;
        // The cast keeps a byte of 0x80 or more from being sign-extended: 0xE9 would otherwise
        // become 0xFFE9 where char is signed.
        address[n] = char16_t(static_cast<unsigned char>(url[n]));
    }
    address[n] = 0;
    if (n) shell_open(address);
}

void session_help_at_caret() {
    size_t n;
    const char32_t* t = session_line_text(session.current_line, &n);
    // A line without text has no word to look up, so it gets the same help as a blank spot.
    if (!t) return open_dmx_help();
    long c = session.caret_column;
    // A caret just behind a word still means that word: in "abc" with the caret at 3, c becomes 2.
    if (c > 0 && (size_t(c) >= n || t[c] == U' ')) c--;
    // no word at the caret: the help of the last error
    if (c < 0 || size_t(c) >= n || t[c] == U' ') return open_dmx_help();
    // Lists the characters that join into one word, including the dots of a path and the signs
    // that begin system names, keywords and commands.
    auto part = [](char32_t ch) {
        return (ch < 0x10000 && iswalnum(wint_t(ch))) || ch == U'_' || ch == U'∆' || ch == U'⍙' || ch == U'⎕' ||
               ch == U'.' || ch == U']' || ch == U':' || ch == U')' || ch == U'#' || ch == U'¯';
    };
    size_t s = size_t(c), e = size_t(c) + 1;
    // In "r←⎕nc x" with the caret on n, s moves back to 2 and e on to 5, which gives ⎕nc. A
    // character outside the set, such as ⍴, is looked up alone.
    if (part(t[c])) {
        while (s > 0 && part(t[s - 1])) s--;
        while (e < n && part(t[e])) e++;
    }
    // a member of an OLE object has the help its type library names
    if (ole_member_help_by_name(t + s, e - s)) return;
    help_for_word(t + s, e - s);
}
