// Reading a script: its lines as 32-bit text, the definitions, members and
// statements they hold, and the AC diagnostics written to standard error
// (there is no Status window).
#include "oo_script.h"
#include <cstdio>
#include <cstring>
#include "error.h"
#include "oo.h"
#include "root.h"
#include "utf8form.h"

// Reads a script into one flat run of 32-bit characters and turns its lines into a flat list of
// items that name their text by spans and their enclosing definition by index. script_load must
// fill the buffers before script_scan runs; the scan first checks quotes, dels and diamonds over
// the whole text, then walks the lines with a stack of open definitions and hands functions,
// properties and dfns to readers that return their closing line. The state is shared in g_script,
// so the next load invalidates earlier spans. Faults go through script_report, which counts them
// and lets the reading go on.
script_text g_script;

namespace {

// The buffers are made at the first load and kept for later ones. Their sizes never grow, so each
// writer checks its own limit before it stores.
void ensure_buffers() {
    if (g_script.text) return;
    g_script.text = new char32_t[SCRIPT_TEXT_MAX];
    g_script.line_start = new uint32_t[SCRIPT_LINES_MAX];
    g_script.line_length = new uint32_t[SCRIPT_LINES_MAX];
    g_script.items = new script_item[SCRIPT_ITEMS_MAX];
}

// Widens whichever character type the line is held in, so the scanner deals with one width only.
// An element of any type not listed reads as a blank.
char32_t char_at(pocket* a, uint64_t i) {
    const void* d = pocket_data(a);
    switch (pocket_type(a)) {
        case ET_CHAR8:
        case ET_WCHAR8: return static_cast<const uint8_t*>(d)[i];
        case ET_WCHAR16: return static_cast<const uint16_t*>(d)[i];
        case ET_WCHAR32: return static_cast<const uint32_t*>(d)[i];
        default: return U' ';
    }
}

const char32_t* line_text(uint32_t l) { return g_script.text + g_script.line_start[l]; }
uint32_t line_len(uint32_t l) { return g_script.line_length[l]; }

bool is_blank(char32_t c) { return c == U' ' || c == U'\t'; }
// Digits and ¯ count as name characters, so a run of these may be a number; a caller that needs a
// true name tests the first character itself. The two code points left out of the accented range
// are × and ÷, which stand among the letters but are APL functions.
bool is_name_char(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'_' ||
           c == U'∆' || c == U'⍙' || c == U'¯' || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}
// Folds a to z only. That is enough for keywords, which are plain ASCII, and leaves accented
// letters different from their capitals.
char32_t upper(char32_t c) { return (c >= U'a' && c <= U'z') ? c - 32 : c; }

// A cursor over one line.
struct cursor {
    // col counts from the start of the line, while spans count from the start of the whole text.
    // Readers look ahead by copying the cursor and putting the copy back when the words found are
    // not theirs.
    uint32_t line, col;
    const char32_t* s() const { return line_text(line); }
    uint32_t n() const { return line_len(line); }
    bool end() const { return col >= n(); }
    // Gives 0 past the end, so a caller can compare the next character with a mark without testing
    // for the end first.
    char32_t peek() const { return end() ? 0 : s()[col]; }
    void skip_blanks() {
        while (!end() && is_blank(s()[col])) col++;
    }
    // A word of name characters (for keywords, also a leading ⎕ or #).
    text_span word() {
        skip_blanks();
        uint32_t a = col;
        while (!end() && (is_name_char(s()[col]) || s()[col] == U'.' || s()[col] == U'#' || s()[col] == U'⎕'))
            col++;
        // The span is absolute; a column for a message is got back by taking line_start off its
        // at. When no name character follows, the span is empty but the blanks before it have been
        // passed.
        return {g_script.line_start[line] + a, col - a};
    }
    // Also moves the cursor over blanks. Several callers rely on that: after a false answer, peek
    // gives the first character that is not blank.
    bool rest_is_empty() {
        skip_blanks();
        return end() || peek() == U'⍝';
    }
};

// kw must be given in capitals, as only the script's side is folded. An empty span equals no
// keyword, so a line without a leading colon can be tested against each keyword without a separate
// check.
bool span_equals(text_span s, const char* kw) {
    size_t n = strlen(kw);
    if (s.length != n) return false;
    for (size_t i = 0; i < n; i++)
        if (upper(g_script.text[s.at + i]) != char32_t(kw[i])) return false;
    return true;
}

// The keyword after a leading colon, or an empty span.
text_span keyword_of(uint32_t line, cursor* c) {
    c->line = line;
    c->col = 0;
    c->skip_blanks();
    // The cursor is left on the first character that is not blank when there is no colon, and just
    // behind the keyword when there is one, ready for its arguments.
    if (c->peek() != U':') return {};
    c->col++;
    text_span w = c->word();
    return w;
}

bool line_is_empty(uint32_t l) {
    cursor c{l, 0};
    return c.rest_is_empty();
}

bool begins_with_del(uint32_t l) {
    cursor c{l, 0};
    c.skip_blanks();
    return c.peek() == U'∇';
}

// Brace depth change of a line (quotes and comments skipped).
int brace_balance(uint32_t l) {
    const char32_t* s = line_text(l);
    int d = 0;
    // The quote state starts afresh on each line, as a string cannot run over a line end. A
    // doubled quote closes and reopens at once, which leaves the state right. For f←{'}' ⍝ { the
    // result is 1: the second brace is quoted and the third is in the comment.
    bool quote = false;
    for (uint32_t i = 0; i < line_len(l); i++) {
        char32_t c = s[i];
        if (quote) {
            if (c == U'\'') quote = false;
            continue;
        }
        if (c == U'\'') quote = true;
        else if (c == U'⍝') break;
        else if (c == U'{') d++;
        else if (c == U'}') d--;
    }
    return d;
}

// name←{ … : the name's span when the line opens a dfn assigned to a name.
bool dfn_assignment(uint32_t l, text_span* name) {
    cursor c{l, 0};
    c.skip_blanks();
    uint32_t a = c.col;
    while (!c.end() && is_name_char(c.peek())) c.col++;
    // The name is written before the rest of the line is checked, so it means something to the
    // caller only when the answer is true.
    if (c.col == a) return false;
    *name = {g_script.line_start[l] + a, c.col - a};
    c.skip_blanks();
    if (c.peek() != U'←') return false;
    c.col++;
    c.skip_blanks();
    if (c.peek() != U'{') return false;
    // the brace that closes it: text after it on that line makes the line a
    // statement (f←{⍵} 5), not a definition
    int depth = 0;
    // The first line is read from its opening brace on, the lines after it from column 0. Quoted
    // text and comments are passed over here as in brace_balance, so that both agree on where the
    // braces lie.
    for (uint32_t k = l, i = c.col; k < g_script.lines; k++, i = 0) {
        const char32_t* t = line_text(k);
        uint32_t n = line_len(k);
        for (; i < n; i++) {
            char32_t ch = t[i];
            if (ch == U'\'') {
                while (++i < n && t[i] != U'\'') {
                }
            } else if (ch == U'⍝') {
                break;
            } else if (ch == U'{') {
                depth++;
            } else if (ch == U'}' && --depth == 0) {
                // In f←{⍵} 5 the depth falls to 0 at the closing brace and 5 is left over, so the
                // line is a statement. In f←{⍵} ⍝ same only a comment is left, so it is a
                // definition.
                cursor after{k, i + 1};
                return after.rest_is_empty();
            }
        }
    }
    return true;  // left open: reported as such
}

// Items are only appended, to an array of fixed size, so a pointer or an index to an item stays
// good while its members are added behind it. first and last both start at the given line; a
// reader of several lines sets last when it finds the end.
script_item* new_item(script_item_type t, uint32_t line) {
    if (g_script.item_count >= SCRIPT_ITEMS_MAX) signal_error(ERR_LIMIT, 0, 0, "oo_fix", __LINE__);
    script_item* it = &g_script.items[g_script.item_count++];
    *it = script_item{};
    it->type = t;
    it->first = it->last = line;
    return it;
}

struct modifier {
    const char* word;
    // value is the bit the word sets and exclusion the bits of the words it cannot stand with. A
    // mask may hold the word's own bit, which the conflict test takes out; so WEBMETHOD, whose
    // mask is nothing else, excludes no word.
    uint32_t value, exclusion;
    const char32_t* shown;  // as the conflict message names it
};
const modifier member_modifiers[] = {
    {"PUBLIC", MF_PUBLIC, 0x2001, U"Public"},
    {"PRIVATE", MF_PRIVATE, 0x2001, U"Private"},
    {"SHARED", MF_SHARED, 0x60, U"Shared"},
    {"INSTANCE", MF_INSTANCE, 0x60, U"Instance"},
    {"OVERRIDABLE", MF_OVERRIDABLE, 0x28A42, U"Overridable"},
    {"INDEXER", 0x800, 0x20A02, U"Indexer"},
    {"PROTECTED", 0x80, 0x20A02, U"Protected"},
    {"OVERRIDE", MF_OVERRIDE, 0x20A02, U"Override"},
    {"FINAL", 0x400, 0x20A02, U"Final"},
    {"READONLY", MF_READONLY, 0x4000, U"ReadOnly"},
    {"WEBMETHOD", 0x100, 0x100, U"WebMethod"},
};

uint32_t text_length(const char32_t* t) {
    uint32_t n = 0;
    while (t[n]) n++;
    return n;
}

// Reads access words up to the first word that is none: a word given twice
// is 578, two words that exclude each other are 518 (once in each order).
uint32_t read_modifiers(cursor* c, bool report) {
    uint32_t flags = 0;
    for (;;) {
        // The copy lets the first word that is no modifier go unread, so the caller finds it as
        // the type, the name or the wrong text.
        cursor save = *c;
        text_span w = c->word();
        const modifier* m = nullptr;
        if (w.length)
            for (const modifier& r : member_modifiers)
                if (span_equals(w, r.word)) m = &r;
        if (!m) {
            *c = save;
            break;
        }
        if ((flags & m->value) && report) script_report(578, c->line, w.at - g_script.line_start[c->line]);
        flags |= m->value;
    }
    // The conflict test waits until the words are read, since either of two may come first. Its
    // message points at the cursor, behind the last access word, and not at one of the two words.
    if (report)
        for (const modifier& a : member_modifiers)
            for (const modifier& b : member_modifiers)
                if (&a != &b && (flags & a.value) && (flags & b.value) && (a.exclusion & b.value & ~a.value))
                    script_report(518, c->line, c->col, a.shown, text_length(a.shown), b.shown,
                                  text_length(b.shown));
    return flags;
}

// A type name at the cursor: a dotted class path (names, ".", a "#", "##"
// or "⎕SE" prefix), "&", array marks of "[" commas "]" and "&" again. Its
// length; 0 when there is none or a mark holds anything but commas (589).
uint32_t type_name_length(const cursor& c, bool report) {
    // Neither skips blanks nor moves the cursor; the caller adds the length itself. Int32[,]&
    // gives 9: five for the name, three for the array mark and one for the last &. A mark such as
    // [3] gives 0.
    const char32_t* s = c.s();
    uint32_t n = c.n(), i = c.col;
    while (i < n && (is_name_char(s[i]) || s[i] == U'.' || s[i] == U'#' || s[i] == U'⎕')) i++;
    // A path may not begin or end with a dot. The test for an empty run comes first, so s is not
    // read at the end of the line or before its start.
    if (i == c.col || s[c.col] == U'.' || s[i - 1] == U'.') return 0;
    if (i < n && s[i] == U'&') i++;
    bool marks = false;
    while (i < n && s[i] == U'[') {
        uint32_t j = i + 1;
        while (j < n && s[j] == U',') j++;
        if (j >= n || s[j] != U']') {
            if (report) script_report(589, c.line, i);
            return 0;
        }
        i = j + 1;
        marks = true;
    }
    // The & before the marks was taken above, so this second one is looked for only when there
    // were array marks; without them a second & is left to the caller as wrong text.
    if (marks && i < n && s[i] == U'&') i++;
    return i - c.col;
}

// A dotted name (or "∇" alone) at the cursor: its length.
uint32_t exported_name_length(const cursor& c) {
    // A leading ∇ counts as a whole name of length 1, whatever follows it; read_signature then
    // refuses anything but a blank, a comment or the line's end behind it.
    const char32_t* s = c.s();
    uint32_t n = c.n(), i = c.col;
    if (i < n && s[i] == U'∇') return 1;
    while (i < n && (is_name_char(s[i]) || s[i] == U'.' || s[i] == U'#' || s[i] == U'⎕')) i++;
    return i - c.col;
}

// Gives the number of parameters, or -1 after the first fault. The cursor is a copy, so the
// caller's stays put. Int32←Add Int32 a,Int32 b fills the result and the name and gives 2.
// Parameters past capacity are counted but not stored, so with a capacity of 0 the arrays may be
// null and the call only checks.
int64_t read_signature(cursor c, bool report, script_signature* sig, text_span* types, text_span* names,
                       uint64_t capacity) {
    // A wrong array mark can be reported twice: Int32[3]←F gives 589 from type_name_length at the
    // bracket and then 511 from here.
    auto fail = [&](unsigned n) -> int64_t {
        if (report) script_report(n, c.line, c.col);
        return -1;
    };
    uint32_t base = g_script.line_start[c.line];
    *sig = script_signature{};
    c.skip_blanks();
    bool arrow = false;
    // The first word is a result type or the name, and only a ← further on tells which. So the
    // line is searched ahead, up to a comment, where an arrow does not count.
    for (uint32_t i = c.col; i < c.n() && c.s()[i] != U'⍝'; i++) arrow |= c.s()[i] == U'←';
    if (arrow) {
        uint32_t t = type_name_length(c, report);
        if (!t) return fail(511);
        sig->result = {base + c.col, t};
        c.col += t;
        c.skip_blanks();
        if (c.peek() != U'←') return fail(510);
        c.col++;
        c.skip_blanks();
    }
    uint32_t m = exported_name_length(c);
    if (!m) return fail(509);
    sig->name = {base + c.col, m};
    c.col += m;
    int64_t count = 0;
    // Something joined straight to the name, as the bracket in F(x, is refused here; otherwise it
    // would be tried as the first parameter's type and get a message about a missing type.
    if (!c.end() && !is_blank(c.peek()) && c.peek() != U'⍝') return fail(509);
    if (c.rest_is_empty()) return 0;
    for (;;) {
        c.skip_blanks();
        uint32_t t = type_name_length(c, report);
        if (!t) return fail(508);
        text_span type{base + c.col, t}, name{};
        c.col += t;
        c.skip_blanks();
        uint32_t a = c.col;
        while (!c.end() && is_name_char(c.peek())) c.col++;
        // A parameter may be a type alone; its name is then an empty span, stored all the same so
        // that types and names keep the same index.
        if (c.col > a) name = {base + a, c.col - a};
        if (uint64_t(count) < capacity) types[count] = type, names[count] = name;
        count++;
        if (c.rest_is_empty()) return count;
        if (c.peek() != U',') return fail(509);
        // After a comma another type must come: F Int32, goes round once more, finds no type and
        // fails with 508.
        c.col++;
    }
}

void scan_attribute(uint32_t l, cursor& c, int32_t parent);

// The member statements inside a function: :Access, :Implements and
// :Signature (read here for its faults; the records come when the function
// is made), and :Attribute, an item of its own that names the function.
// A list of names after commas to the end of the line (or a comment): 0, or
// the diagnostic of an empty list (514) or a wrong separator (524).
unsigned name_list_fault(cursor* c) {
    c->skip_blanks();
    if (c->rest_is_empty()) return 514;
    for (;;) {
        uint32_t a = c->col;
        while (!c->end() && is_name_char(c->peek())) c->col++;
        // A trailing comma ends here too, as does a list that starts with something else than a
        // name. The cursor stays at the fault, and the caller takes the message's column from it.
        if (c->col == a) return 524;
        if (c->rest_is_empty()) return 0;
        if (c->peek() != U',') return 524;
        c->col++;
        c->skip_blanks();
    }
}

// :Returns and :ParameterList gave way to :Signature: the number of the
// diagnostic that says so, 0 for any other keyword.
unsigned retired_keyword(text_span kw) {
    return span_equals(kw, "RETURNS") ? 522 : span_equals(kw, "PARAMETERLIST") ? 523 : 0;
}

// Reads the lines strictly between the header and the closing del, so the item's last must be set
// before the call. What it finds is added to the function's own item; an attribute alone makes a
// new one.
void read_function_statements(script_item* it) {
    bool access = false;
    for (uint32_t l = it->first + 1; l < it->last; l++) {
        cursor c;
        text_span kw = keyword_of(l, &c);
        if (span_equals(kw, "ACCESS")) {
            access = true;
            it->flags |= read_modifiers(&c, true);
            if (!c.rest_is_empty()) script_report(512, l, c.col);
        } else if (span_equals(kw, "IMPLEMENTS")) {
            text_span w = c.word();
            if (span_equals(w, "CONSTRUCTOR")) {
                it->flags |= MF_CONSTRUCTOR;
                c.skip_blanks();
                if (!c.rest_is_empty()) {
                    // the first word after it must be :Base
                    uint32_t a = c.col;
                    while (!c.end() && !is_blank(c.peek()) && c.peek() != U'\'' && c.peek() != U'⍝') c.col++;
                    text_span b{g_script.line_start[l] + a + 1, c.col - a - 1};
                    if (c.s()[a] != U':' || !span_equals(b, "BASE")) {
                        script_report(517, l, a);
                    } else {
                        // The flag is set even when nothing follows :Base, so a base call with an
                        // empty argument differs from no base call. The argument is kept as text
                        // with its trailing blanks cut; a comment behind it stays in the span.
                        it->flags |= MF_BASE_CALL;
                        c.skip_blanks();
                        uint32_t s0 = c.col, e = c.n();
                        while (e > s0 && is_blank(c.s()[e - 1])) e--;
                        it->extra = {g_script.line_start[l] + s0, e - s0};
                    }
                }
            } else if (span_equals(w, "DESTRUCTOR")) {
                it->flags |= MF_DESTRUCTOR;
            } else if (span_equals(w, "TRIGGER")) {
                it->flags |= MF_TRIGGER;
                c.skip_blanks();
                uint32_t a = c.col;
                it->extra = {g_script.line_start[l] + a, c.n() - a};
                // An empty list has a message of its own for a trigger, so 514 becomes 519 here; a
                // wrong separator keeps 524.
                if (unsigned e = name_list_fault(&c)) script_report(e == 514 ? 519 : e, l, c.col);
            } else if (span_equals(w, "PROPERTYGET") || span_equals(w, "PROPERTYSET") ||
                       span_equals(w, "PROPERTYSHAPE")) {
                // Only the kind of accessor is kept. The property names are checked as a list and
                // not stored.
                it->flags |= span_equals(w, "PROPERTYGET")   ? MF_PROPERTY_GET
                             : span_equals(w, "PROPERTYSET") ? MF_PROPERTY_SET
                                                             : MF_PROPERTY_SHAPE;
                if (unsigned e = name_list_fault(&c)) script_report(e, l, c.col);
            } else if (span_equals(w, "METHOD")) {
                c.skip_blanks();
                uint32_t a = c.col, e = c.n();
                while (e > a && g_script.text[g_script.line_start[l] + e - 1] == U' ') e--;
                if (e > a) it->implements = {g_script.line_start[l] + a, e - a};
                it->implements_line = l, it->implements_col = a;
            } else if (span_equals(w, "PROPERTY") || span_equals(w, "CLASSCONSTRUCTOR") ||
                       span_equals(w, "VALIDATOR")) {
            } else {
                script_report(513, l, c.col);
            }
        } else if (span_equals(kw, "ATTRIBUTE")) {
            // scan_attribute makes no item when the line is wrong, so the count before and after
            // tells whether there is one to mark. The mark is the function's index plus one, which
            // keeps item 0 apart from no function: a function at index 4 gives 5. The attribute's
            // parent is the function's parent, not the function.
            uint32_t before = g_script.item_count;
            scan_attribute(l, c, it->parent);
            if (g_script.item_count > before) g_script.items[before].kind = uint32_t(it - g_script.items) + 1;
        } else if (unsigned d = retired_keyword(kw)) {
            // Steps back by one from the keyword's first letter, to the place of its colon.
            script_report(d, l, kw.at - g_script.line_start[l] - 1);
        } else if (span_equals(kw, "SIGNATURE") && it->parent >= 0 &&
                   (g_script.items[it->parent].kind & (NSF_CLASS | NSF_INTERFACE))) {
            script_signature sig;
            // A capacity of 0 makes this a check only; the signature read is dropped. Functions
            // outside a class or an interface do not get here, so their :Signature lines are not
            // checked.
            read_signature(c, true, &sig, nullptr, nullptr, 0);
        }
    }
    // an interface's members and the methods that implement them take their
    // access from the interface
    if (access && it->implements.length) script_report(606, it->first, 0);
    // an implementation is public without :Access; one that asks for less is refused as well
    if (access && it->implements.length && !(it->flags & MF_PUBLIC)) script_report(597, it->first, 0);
    // These tests stand behind the loop because :Access and :Implements may come in either order,
    // and each test needs both to be known.
    if (access && it->parent >= 0 && g_script.items[it->parent].kind == NSF_INTERFACE) script_report(606, it->first, 0);
}

// A function between dels from line l: returns its closing line.
uint32_t scan_del_function(uint32_t l, int32_t parent, uint32_t def_kind) {
    script_item* it = new_item(SI_FUNCTION, l);
    it->parent = parent;
    uint32_t k = l + 1;
    for (; k < g_script.lines; k++) {
        cursor c{k, 0};
        c.skip_blanks();
        if (c.peek() == U'∇') {
            c.col++;
            if (!c.rest_is_empty()) script_report(583, k, c.col);
            break;
        }
        // In an interface a function has no code: between its dels only statements with a colon,
        // comments and empty lines pass. Each other line is reported, and the reading goes on to
        // the closing del.
        if (def_kind == NSF_INTERFACE && c.peek() != U':' && !c.rest_is_empty()) script_report(538, k, c.col);
    }
    it = &g_script.items[it - g_script.items];
    // A function left open takes the rest of the script, and its statements are not read.
    // Returning the line count ends the loops of both callers, since no line is left; inside a
    // property the missing :EndProperty is then reported as well.
    if (k >= g_script.lines) {
        script_report(539, l, 0);
        it->last = g_script.lines;
        return g_script.lines;
    }
    // last must be set before the statements are read, as it bounds their loop.
    it->last = k;
    read_function_statements(it);
    return k;
}

uint32_t scan_dfn(uint32_t l, text_span name, int32_t parent) {
    script_item* it = new_item(SI_DFN, l);
    it->parent = parent;
    it->name = name;
    int depth = 0;
    uint32_t k = l;
    for (; k < g_script.lines; k++) {
        // Adds up the balance line by line and stops where the braces are even. The lines f←{ then
        // ⍵+1 then } give 1, 1 and 0, so the third one closes it; f←{⍵} is even at once and last
        // equals first.
        depth += brace_balance(k);
        if (depth <= 0) break;
    }
    if (k >= g_script.lines) {
        script_report(539, l, 0);
        // Unlike an open del function, an open dfn ends on the last line itself, so last stays a
        // line of the script.
        k = g_script.lines - 1;
    }
    it->last = k;
    return k;
}

void scan_field(uint32_t l, cursor c, int32_t parent, uint32_t def_kind) {
    if (def_kind != NSF_CLASS) script_report(576, l, c.col);
    script_item* it = new_item(SI_FIELD, l);
    it->parent = parent;
    uint32_t flags = read_modifiers(&c, true);
    // Without a word for it a field is private and belongs to the instance. The defaults come
    // after the words are read, so that they cannot clash with a word given.
    if (!(flags & (MF_PUBLIC | MF_PRIVATE))) flags |= MF_PRIVATE;
    if (!(flags & (MF_SHARED | MF_INSTANCE))) flags |= MF_INSTANCE;
    it->flags = flags;
    c.skip_blanks();
    uint32_t a = c.col;
    while (!c.end() && is_name_char(c.peek())) c.col++;
    text_span first = {g_script.line_start[l] + a, c.col - a};
    // an optional type before the name
    cursor after = c;
    after.skip_blanks();
    uint32_t b = after.col;
    while (!after.end() && is_name_char(after.peek())) after.col++;
    // With two words the first is the type and the second the name: Int32 Count gives the name
    // Count, and the type is not kept. With one word that is the name. The cursor moves on only
    // when there was a second.
    if (after.col > b && first.length) {
        it->name = {g_script.line_start[l] + b, after.col - b};
        c = after;
    } else {
        it->name = first;
    }
    if (!it->name.length) {
        script_report(541, l, c.col);
        return;
    }
    c.skip_blanks();
    if (c.end() || c.peek() == U'⍝') return;
    if (c.peek() != U'←') {
        script_report(542, l, c.col);
        return;
    }
    c.col++;
    c.skip_blanks();
    uint32_t s = c.col, e = c.n();
    while (e > s && is_blank(line_text(l)[e - 1])) e--;
    // A field with ← and nothing behind it is reported but keeps an empty init. Without ← the
    // return above leaves init untouched.
    if (e == s) script_report(586, l, c.col);
    it->init = {g_script.line_start[l] + s, e - s};
}

// :Property [modifiers] [Simple|Numbered|Keyed] [Default] Name … :EndProperty
uint32_t scan_property(uint32_t l, cursor c, int32_t parent) {
    script_item* it = new_item(SI_PROPERTY, l);
    it->parent = parent;
    if (c.rest_is_empty()) script_report(575, l, c.col);
    uint32_t flags = 0;
    for (;;) {
        cursor save = c;
        text_span w = c.word();
        if (!w.length) break;
        const modifier* m = nullptr;
        for (const modifier& r : member_modifiers)
            if (span_equals(w, r.word)) m = &r;
        if (m) {
            flags |= m->value;
            continue;
        }
        // a word before a further name is a kind word, and may be shortened
        cursor next = c;
        next.skip_blanks();
        // A kind word counts only when another name follows it. In :Property Simple Count the word
        // Simple is the kind; in :Property Simple it is the property's name, so the cursor goes
        // back before it.
        if (next.end() || !is_name_char(next.peek())) {
            c = save;
            break;
        }
        static const char* const kinds[] = {"KEYED", "NUMBERED", "SIMPLE", "DEFAULT", "DEPENDENCY"};
        static const uint32_t kind_bits[] = {4, 2, 1, 8, 16};
        int found = -1;
        // The first kind in table order that begins with the word is taken, so the order decides
        // for short forms: D and DE mean DEFAULT, and DEPENDENCY needs at least DEP.
        for (int i = 0; i < 5 && found < 0; i++) {
            size_t n = strlen(kinds[i]);
            bool match = w.length <= n;
            for (uint32_t j = 0; match && j < w.length; j++) match = upper(g_script.text[w.at + j]) == char32_t(kinds[i][j]);
            if (match) found = i;
        }
        if (found < 0) {
            // the next word is the name
            script_report(549, l, w.at - g_script.line_start[l]);
            break;
        }
        uint32_t bit = kind_bits[found];
        uint32_t at = w.at - g_script.line_start[l];
        if (it->flags & bit) script_report(547, l, at);
        // Default may stand with one of the other kinds, so its bit 8 is left out on both sides of
        // the test. Any two of the others contradict each other.
        if (bit != 8 && (it->flags & ~8u)) script_report(548, l, at);
        it->flags |= bit;  // the kinds seen, until the member flags replace them
        if (found == 0) it->property_kind = 2;
        else if (found == 1) it->property_kind = 1;
        else if (found == 2) it->property_kind = 0;
        else if (found == 3) flags |= MF_INDEXER;
    }
    // the names: one, or several after commas; a dotted one names the
    // interface property it implements
    auto name_length = [](const cursor& d) {
        uint32_t i = d.col, n = d.n();
        const char32_t* s = d.s();
        // A name cannot open with a digit or ¯. A dot is taken only when a name character follows
        // it: IFoo.Bar gives 8, while IFoo. stops at 4 and leaves the dot to be reported.
        if (i >= n || !is_name_char(s[i]) || (s[i] >= U'0' && s[i] <= U'9') || s[i] == U'¯') return 0u;
        while (i < n && (is_name_char(s[i]) || (s[i] == U'.' && i + 1 < n && is_name_char(s[i + 1])))) i++;
        return i - d.col;
    };
    c.skip_blanks();
    uint32_t a = c.col, length = name_length(c);
    if (!length) script_report(550, l, a);
    it = &g_script.items[it - g_script.items];
    it->name = {g_script.line_start[l] + a, length};
    // names starts as the first name and is stretched as more are found, so it ends up covering
    // the whole list with its commas and blanks. For A, B it is 4 long, while name stays at the 1
    // of A.
    it->names = it->name;
    uint32_t names = length ? 1 : 0;
    bool dotted = false;
    for (uint32_t i = 0; i < length; i++) dotted |= g_script.text[it->name.at + i] == U'.';
    c.col += length;
    while (length) {
        c.skip_blanks();
        if (c.end() || c.peek() == U'⍝' || c.peek() == U':') break;
        if (c.peek() != U',') {
            script_report(509, l, c.col);
            break;
        }
        c.col++;
        c.skip_blanks();
        uint32_t b = c.col;
        length = name_length(c);
        if (!length) {
            script_report(550, l, b);
            break;
        }
        c.col += length;
        names++;
        it->names.length = g_script.line_start[l] + c.col - it->names.at;
    }
    // a type, and nothing else
    c.skip_blanks();
    if (names && c.peek() == U':') {
        c.col++;
        c.skip_blanks();
        uint32_t t = type_name_length(c, true);
        if (!t) script_report(508, l, c.col);
        c.col += t;
    }
    if (names && !c.rest_is_empty()) script_report(583, l, c.col);
    // This must come before the member flags are stored: until then flags holds the kind bits, and
    // 8 marks a Default property.
    if ((it->flags & 8) && names > 1) script_report(594, l, 0);
    // its :Access and :Implements lines, each once, before the accessors
    bool access = false, implements = false;
    // A first pass over the lines before the accessors. It stops at the first line with text but
    // no keyword, normally a header's del, or at :EndProperty; blank lines and comments do not
    // stop it.
    uint32_t k = l + 1;
    for (; k < g_script.lines; k++) {
        if (line_is_empty(k)) continue;
        cursor d;
        text_span kw = keyword_of(k, &d);
        if (!kw.length || span_equals(kw, "ENDPROPERTY")) break;
        if (span_equals(kw, "ACCESS")) {
            if (access) script_report(531, k, 0);
            flags |= read_modifiers(&d, true);
            if (!d.rest_is_empty()) script_report(583, k, d.col);
            access = true;
        } else if (span_equals(kw, "IMPLEMENTS")) {
            if (implements) script_report(532, k, 0);
            implements = true;
        }
    }
    // The stop must be at a del. When :EndProperty stopped the pass there is no accessor at all,
    // and the same 545 says so.
    if (k < g_script.lines && !begins_with_del(k)) script_report(545, k, 0);
    if (!(flags & (MF_PUBLIC | MF_PRIVATE))) flags |= MF_PRIVATE;
    if (!(flags & (MF_SHARED | MF_INSTANCE))) flags |= MF_INSTANCE;
    // Replaces the kind bits with the member flags. From here on the kind is found in
    // property_kind, and Default in MF_INDEXER.
    it->flags = flags;
    uint32_t accessors = 0;
    // The second pass starts again below the header and makes the accessors' items. Each function
    // read moves k to its closing line, so its body is not searched for the property's end.
    for (k = l + 1; k < g_script.lines; k++) {
        cursor d;
        text_span kw = keyword_of(k, &d);
        if (span_equals(kw, "ENDPROPERTY") || span_equals(kw, "END")) break;
        if (begins_with_del(k)) {
            // four accessors at most: the section must end before a fifth
            if (++accessors == 5) {
                cursor e{k, 0};
                e.skip_blanks();
                script_report(546, k, e.col);
            }
            // an accessor of an interface's property serves that one alone
            if (dotted && names > 1) script_report(593, k, 0);
            k = scan_del_function(k, int32_t(it - g_script.items), 0);
            g_script.items[g_script.item_count - 1].kind = 1;  // an accessor
        }
    }
    script_item* p = it;
    // Reported at the header, as there is no end to point at. last is brought back to the final
    // line so that it stays within the script.
    if (k >= g_script.lines) {
        script_report(546, l, 0);
        k = g_script.lines - 1;
    }
    p->last = k;
    return k;
}

}  // namespace

// The entry for other units, with the place given as a line and column instead of a cursor. The
// column that script_statement_column gives for SIGNATURE is a right start.
int64_t script_read_signature(uint32_t line, uint32_t col, bool report, script_signature* sig, text_span* types,
                              text_span* names, uint64_t capacity) {
    return read_signature(cursor{line, col}, report, sig, types, names, capacity);
}

// The column just behind the keyword kw, or -1 when the line does not begin with that keyword
// after its colon.
int64_t script_statement_column(uint32_t line, const char* kw) {
    cursor c;
    return span_equals(keyword_of(line, &c), kw) ? int64_t(c.col) : -1;
}

// Puts one more line behind the loaded ones so that the readers of this unit can be used on it.
// The line count is not raised: the scan does not see the line, script_report shows no text for
// it, and the next call writes over it. UINT32_MAX means there was no room.
uint32_t script_extra_line(pocket* line) {
    if (!g_script.text || g_script.lines >= SCRIPT_LINES_MAX) return UINT32_MAX;
    // The text goes right behind the last loaded line's, or to 0 in an empty script.
    uint32_t at = g_script.lines ? g_script.line_start[g_script.lines - 1] + g_script.line_length[g_script.lines - 1] : 0;
    uint64_t m = pocket_element_count(line);
    if (at + m > SCRIPT_TEXT_MAX) return UINT32_MAX;
    uint32_t l = g_script.lines;
    g_script.line_start[l] = at;
    g_script.line_length[l] = uint32_t(m);
    for (uint64_t k = 0; k < m; k++) g_script.text[at + k] = char_at(line, k);
    return l;
}

// Tests without reporting. A line that is no :Signature is not invalid, so it gives false.
bool script_signature_line_invalid(uint32_t l) {
    cursor c;
    if (!span_equals(keyword_of(l, &c), "SIGNATURE")) return false;
    script_signature sig;
    text_span types[SIGNATURE_READ_MAX], names[SIGNATURE_READ_MAX];
    return read_signature(c, false, &sig, types, names, SIGNATURE_READ_MAX) < 0;
}

uint32_t script_type_path_length(text_span type) {
    // Cuts & and array marks off a type: Sys.Int32[] gives 9, the length of Sys.Int32.
    uint32_t n = 0;
    while (n < type.length && g_script.text[type.at + n] != U'&' && g_script.text[type.at + n] != U'[') n++;
    return n;
}

// Copies the lines out of the heap, so the scan holds no pointer into it. The texts stand end to
// end without separators: lines of 2 and 3 characters start at 0 and 2. Ends of lines are
// therefore known only from line_length.
void script_load(pocket* lines) {
    ensure_buffers();
    uint64_t n = pocket_element_count(lines);
    if (n > SCRIPT_LINES_MAX) signal_error(ERR_LIMIT, 0, 0, "oo_fix", __LINE__);
    uint64_t at = 0;
    for (uint64_t i = 0; i < n; i++) {
        pocket* l = as_pocket(static_cast<word*>(pocket_data(lines))[i]);
        uint64_t m = pocket_element_count(l);
        if (at + m > SCRIPT_TEXT_MAX) signal_error(ERR_LIMIT, 0, 0, "oo_fix", __LINE__);
        g_script.line_start[i] = uint32_t(at);
        g_script.line_length[i] = uint32_t(m);
        for (uint64_t k = 0; k < m; k++) g_script.text[at + k] = char_at(l, k);
        at += m;
    }
    g_script.lines = uint32_t(n);
    g_script.item_count = 0;
    g_script.errors = 0;
}

// ---- line pragmas ----
// :Pragma LINE n "file" says where the lines after it come from; :Pragma LINE
// END n (count) "file" closes the range. All ranges of a script name one file.
namespace {

struct line_pragma {
    text_span file;  // without its quotes
    uint32_t first_script_line;
    int64_t last_script_line;  // -1 while open
    uint64_t first_file_line, line_count;
};
// Tuned: pragmas beyond this many in one script are not checked.
constexpr uint32_t LINE_PRAGMAS_MAX = 256;
line_pragma g_pragmas[LINE_PRAGMAS_MAX];
uint32_t g_pragma_count = 0;

// Needs at least one digit. When there is none the cursor has not moved, so the caller's message
// points at the place where the number should be.
bool read_number(cursor& c, uint64_t* v) {
    uint32_t a = c.col;
    *v = 0;
    while (!c.end() && c.peek() >= U'0' && c.peek() <= U'9') *v = *v * 10 + (c.peek() - U'0'), c.col++;
    return c.col > a;
}

// :Attribute: an optional <target>, the attribute's type, then the
// expression of its field values (run when the definitions are built).
void scan_attribute(uint32_t l, cursor& c, int32_t parent) {
    c.skip_blanks();
    uint32_t base = g_script.line_start[l];
    text_span target{};
    if (c.peek() == U'<') {
        uint32_t close = c.col + 1;
        while (close < c.n() && c.s()[close] != U'>') close++;
        // Without a closing > nothing behind it can be told apart, so no item is made. An empty
        // target or extra text inside the marks is reported too, but there the item still comes.
        if (close >= c.n()) {
            script_report(501, l, c.col);
            return;
        }
        c.col++;
        c.skip_blanks();
        uint32_t a = c.col;
        while (c.col < close && is_name_char(c.peek())) c.col++;
        target = {base + a, c.col - a};
        if (!target.length) script_report(502, l, a);
        c.skip_blanks();
        if (c.col < close) script_report(503, l, c.col);
        c.col = close + 1;
        c.skip_blanks();
    }
    // Reporting is off here, so a wrong array mark gives one message, the 508 below, and not 589
    // as well.
    uint32_t t = type_name_length(c, false);
    if (!t) {
        script_report(508, l, c.col);
        return;
    }
    script_item* it = new_item(SI_ATTRIBUTE, l);
    it->parent = parent;
    it->name = {base + c.col, t};
    it->extra = target;
    c.col += t;
    if (c.rest_is_empty()) return;
    uint32_t e = c.n();
    while (e > c.col && is_blank(c.s()[e - 1])) e--;
    it->init = {base + c.col, e - c.col};
}

void scan_pragma(uint32_t l, cursor& c, int32_t parent) {
    text_span w = c.word();
    if (!span_equals(w, "LINE")) {
        script_report(552, l, c.col);
        return;
    }
    c.skip_blanks();
    uint32_t at = c.col;
    bool end = span_equals(c.word(), "END");
    // The word read was not END, so it is given back; it is most likely the line number itself,
    // whose digits are name characters too.
    if (!end) c.col = at;
    c.skip_blanks();
    uint64_t number = 0, count = 0;
    if (!read_number(c, &number)) {
        script_report(553, l, c.col);
        return;
    }
    c.skip_blanks();
    if (end) {
        if (c.peek() == U'(') c.col++;
        c.skip_blanks();
        if (!read_number(c, &count)) {
            script_report(554, l, c.col);
            return;
        }
        c.skip_blanks();
        while (!c.end() && is_name_char(c.peek())) c.col++;
        c.skip_blanks();
        if (c.peek() != U')') {
            script_report(554, l, c.col);
            return;
        }
        c.col++;
        c.skip_blanks();
    }
    if (c.peek() != U'"') {
        script_report(551, l, c.col);
        return;
    }
    uint32_t a = ++c.col;
    while (!c.end() && c.peek() != U'"') c.col++;
    text_span file{g_script.line_start[l] + a, c.col - a};
    if (!c.end()) c.col++;
    if (!end) {
        if (g_pragma_count < LINE_PRAGMAS_MAX) g_pragmas[g_pragma_count++] = {file, l, -1, number, 0};
    } else {
        if (parent >= 0 && !g_script.items[parent].pragma_file.length) g_script.items[parent].pragma_file = file;
        if (g_pragma_count) {
            g_pragmas[g_pragma_count - 1].last_script_line = l;
            g_pragmas[g_pragma_count - 1].line_count = count;
        }
    }
    if (!c.rest_is_empty()) script_report(583, l, c.col);
}

// Compares exactly, capitals and all, unlike span_equals.
bool same_text(text_span a, text_span b) {
    if (a.length != b.length) return false;
    for (uint32_t i = 0; i < a.length; i++)
        if (g_script.text[a.at + i] != g_script.text[b.at + i]) return false;
    return true;
}

// Every range must name the newest one's file.
void line_pragmas_check() {
    if (!g_pragma_count) return;
    const line_pragma& newest = g_pragmas[g_pragma_count - 1];
    for (uint32_t i = 0; i < g_pragma_count; i++)
        if (!same_text(g_pragmas[i].file, newest.file)) script_report(584, g_pragmas[i].first_script_line, 0);
}

}  // namespace

// :Require or its comment form ⍝!:Require at the cursor: the keyword's length, or 0.
uint32_t require_keyword(cursor& c) {
    const char32_t* t = c.s() + c.col;
    uint32_t n = c.n() - c.col, at = 0;
    // The least lengths are those of the whole keywords, 3 + 7 and 1 + 7, so the seven letters
    // read below lie within the line.
    if (n >= 10 && t[0] == U'⍝' && t[1] == U'!' && t[2] == U':') at = 3;
    else if (n >= 8 && t[0] == U':') at = 1;
    else return 0;
    static const char32_t word[] = U"REQUIRE";
    for (uint32_t i = 0; i < 7; i++)
        if (upper(t[at + i]) != word[i]) return 0;
    return at + 7;
}

// The argument of a :Require: "file://" and a name, quoted (blanks allowed)
// or running to the first blank or comment. An empty span when there is none.
text_span require_argument(cursor& c) {
    c.skip_blanks();
    bool quoted = c.peek() == U'"';
    if (quoted) c.col++;
    const char32_t* t = c.s();
    uint32_t n = c.n();
    // The length is tested before the comparison, which would otherwise run past the line. The
    // prefix must be in small letters, as nothing is folded here.
    if (n - c.col < 7 || memcmp(t + c.col, U"file://", 7 * sizeof(char32_t))) return {};
    uint32_t a = c.col + 7, e = a;
    while (e < n && (quoted ? t[e] != U'"' : t[e] != U' ' && t[e] != U'\t' && t[e] != U'⍝')) e++;
    if (quoted && e >= n) return {};
    return {g_script.line_start[c.line] + a, e - a};
}

namespace {

// Checks quotes, dels and diamonds over the whole script before anything is
// read: true when one of them is wrong (the rest is not read then). A function
// left open is reported where its del stands, by the reading itself.
bool prescan() {
    bool failed = false, in_function = false;
    // The brace depth is carried over line ends, so that colons and dels inside a dfn of several
    // lines are not taken for statements or function marks.
    int depth = 0;
    for (uint32_t l = 0; l < g_script.lines; l++) {
        const char32_t* t = line_text(l);
        uint32_t n = line_len(l), i = 0;
        bool field = false, base = false;
        auto skip = [&] {
            while (i < n && is_blank(t[i])) i++;
            // A comment ends the line for this check: moving i to the end makes the loops below
            // stop.
            if (i < n && t[i] == U'⍝') i = n;
        };
        skip();
        uint32_t first = i;
        while (i < n) {
            char32_t ch = t[i];
            if (ch == U'\'') {
                uint32_t q = i + 1;
                while (q < n && t[q] != U'\'') q++;
                if (q >= n) {
                    // The rest of the line lies in an open string and cannot be judged, so the
                    // check goes on with the next line.
                    script_report(607, l, i);
                    failed = true;
                    break;
                }
                i = q + 1;
            } else if (ch == U':' && depth == 0) {
                uint32_t a = ++i;
                while (i < n && !is_blank(t[i]) && t[i] != U'\'' && t[i] != U'⍝') i++;
                text_span w{g_script.line_start[l] + a, i - a};
                // After :Base or :Field on a line, a ⋄ outside quotes and comments is refused, for
                // what follows these words is read as one expression. Both marks are reset at each
                // line.
                if (span_equals(w, "BASE")) base = true;
                if (span_equals(w, "FIELD")) field = true;
                skip();
            } else if (ch == U'{') {
                depth++, i++;
            } else if (ch == U'}') {
                // Never falls below 0, so one brace too many does not hide the colons and dels of
                // later lines.
                if (depth > 0) depth--;
                i++;
            } else if (ch == U'∇' && depth == 0 && i == first) {
                // only a line's first character opens or closes a function
                // (":Signature ∇" names one)
                uint32_t at = i++;
                skip();
                // A del with text behind it is a header and one alone is a close. A header inside
                // a function or a close outside one is therefore a mismatch.
                bool opens = i < n;
                if (opens == in_function) {
                    script_report(581, l, at);
                    failed = true;
                }
                // The state follows the del just seen, even after a mismatch, so that one wrong
                // del does not make each later one wrong.
                in_function = opens;
            } else if (ch == U'⋄' && (field || base)) {
                script_report(600, l, i);
                failed = true;
                i++;
            } else if (ch == U'⍝') {
                i = n;
            } else {
                i++;
            }
        }
    }
    return failed;
}

}  // namespace

namespace {

// A class name at column i of a line: "⎕SE.", "#." or "##." and a dotted
// path, or a name and an optional dotted path. Its length, 0 when invalid.
uint32_t class_name_length(const char32_t* t, uint32_t i, uint32_t n) {
    // Counts the root prefix as part of the name: #.Utils gives 7. A root alone gives 0, since a
    // dot must follow it, and so does a path that ends in a dot.
    uint32_t at = i;
    if (i + 2 < n && t[i] == U'⎕' && upper(t[i + 1]) == U'S' && upper(t[i + 2]) == U'E') {
        i += 3;
        if (i >= n || t[i] != U'.') return 0;
    } else if (i < n && t[i] == U'#') {
        i += (i + 1 < n && t[i + 1] == U'#') ? 2 : 1;
        if (i >= n || t[i] != U'.') return 0;
    } else {
        if (i < n && t[i] == U'⎕') i++;  // a system name
        uint32_t a = i;
        while (i < n && is_name_char(t[i])) i++;
        if (i == a || (t[a] >= U'0' && t[a] <= U'9')) return 0;
    }
    while (i < n && t[i] == U'.') {
        uint32_t a = ++i;
        while (i < n && is_name_char(t[i])) i++;
        if (i == a) return 0;
    }
    return i - at;
}

// The base class and interfaces after a :Class header's colon: a quoted GUI
// class or a class name, then names after commas. False (527 reported) when
// the list does not read.
bool check_base_list(cursor c) {
    // The cursor is a copy, so after a good check the caller still stands before the list and can
    // take its text.
    c.skip_blanks();
    if (c.rest_is_empty()) {
        script_report(527, c.line, c.col);
        return false;
    }
    // A quoted name is not looked into. Its closing quote is there, because prescan stops the
    // reading of a script with an open one.
    if (c.peek() == U'\'') {
        c.col++;
        while (!c.end() && c.peek() != U'\'') c.col++;
        if (!c.end()) c.col++;
    } else {
        uint32_t m = class_name_length(c.s(), c.col, c.n());
        if (!m) {
            script_report(527, c.line, c.col);
            return false;
        }
        c.col += m;
    }
    while (!c.rest_is_empty()) {
        if (c.peek() != U',') {
            script_report(527, c.line, c.col);
            return false;
        }
        c.col++;
        c.skip_blanks();
        // A comma must have a name behind it, so a list that ends in a comma fails here with 527.
        uint32_t m = class_name_length(c.s(), c.col, c.n());
        if (!m) {
            script_report(527, c.line, c.col);
            return false;
        }
        c.col += m;
    }
    return true;
}

// A class's :Access line in its header block: Public or Private, each once,
// and nothing else.
void read_class_access(cursor c, script_item& def) {
    uint32_t flags = 0;
    for (;;) {
        cursor save = c;
        text_span w = c.word();
        uint32_t f = span_equals(w, "PUBLIC") ? MF_PUBLIC : span_equals(w, "PRIVATE") ? MF_PRIVATE : 0;
        if (!f) {
            c = save;
            break;
        }
        if (flags & f) script_report(578, c.line, w.at - g_script.line_start[c.line]);
        flags |= f;
    }
    if (!c.rest_is_empty()) script_report(533, c.line, c.col);
    // Only Public leaves a mark on the definition. Private is accepted and sets nothing, so it
    // reads the same as no :Access line.
    if (flags & MF_PUBLIC) def.flags |= MF_PUBLIC;
}

}  // namespace

void script_scan(bool several) {
    g_pragma_count = 0;
    g_script.require_count = 0;
    // After such a fault no items are made at all: with quotes or dels out of step, each later
    // message would be misleading.
    if (prescan()) return;
    // Item indices of the definitions now open, the innermost on top; that one is the parent of
    // what is read next. The depth limit below keeps the pushes within it.
    int32_t stack[256];
    int depth = 0;
    bool closed_one = false;
    bool statement_seen = false;
    // the lines right after a header: :Using, :Access and :Pragma only
    bool directives = false, access_seen = false;
    // The readers of functions, dfns and properties move l to their closing line, and the loop's
    // own step then passes it.
    for (uint32_t l = 0; l < g_script.lines; l++) {
        {
            // a :Require stands before every other statement, outside any definition
            cursor c{l, 0};
            c.skip_blanks();
            // Must come before the test for an empty line, because the form ⍝!:Require is a
            // comment and would be passed over there.
            if (uint32_t k = require_keyword(c)) {
                c.col += k;
                // Blank lines and comments do not count as statements, so a :Require may stand
                // below them.
                if (depth || statement_seen) {
                    script_report(615, l, 0);
                } else if (!g_script.requires_done) {
                    text_span name = require_argument(c);
                    if (!name.length) script_report(614, l, c.col);
                    else if (g_script.require_count < SCRIPT_REQUIRES_MAX) {
                        g_script.required[g_script.require_count] = name;
                        g_script.require_line[g_script.require_count++] = l;
                    }
                }
                continue;
            }
        }
        if (line_is_empty(l)) continue;
        statement_seen = true;
        int32_t parent = depth ? stack[depth - 1] : -1;
        // 0 stands for a namespace and for no open definition alike; depth tells the two apart
        // where it matters.
        uint32_t def_kind = parent >= 0 ? g_script.items[parent].kind : 0;
        if (depth == 0 && closed_one && !several) {
            // nothing may follow the definition; the rest is not read
            script_report(561, l, 0);
            break;
        }
        // outside every definition before the first, only a header (and a
        // :Pragma) may stand, unless several objects are fixed
        bool stray = depth == 0 && !several;
        cursor c;
        text_span kw = keyword_of(l, &c);
        bool directive = kw.length && (span_equals(kw, "USING") || span_equals(kw, "ACCESS") || span_equals(kw, "PRAGMA"));
        // The first line that is no directive closes the header block. Blank lines and comments
        // never get here, so they leave it open.
        if (!directive) directives = false;
        if (begins_with_del(l)) {
            // The function is read even when it may not stand here; otherwise its body would be
            // taken line by line and give a message for each.
            if (stray) script_report(559, l, 0);
            l = scan_del_function(l, parent, def_kind);
            continue;
        }
        if (kw.length) {
            uint32_t kw_col = kw.at - g_script.line_start[l];
            if (span_equals(kw, "NAMESPACE") || span_equals(kw, "CLASS") || span_equals(kw, "INTERFACE")) {
                if (depth >= 255) signal_error(ERR_LIMIT, 0, 0, "oo_fix", __LINE__);
                if (def_kind == NSF_INTERFACE) script_report(562, l, 0);
                script_item* it = new_item(SI_OPEN, l);
                it->parent = parent;
                it->kind = span_equals(kw, "CLASS") ? NSF_CLASS : span_equals(kw, "INTERFACE") ? NSF_INTERFACE : 0;
                c.skip_blanks();
                uint32_t a = c.col;
                while (!c.end() && is_name_char(c.peek())) c.col++;
                it->name = {g_script.line_start[l] + a, c.col - a};
                // An unnamed definition passes only as an outermost namespace. A nested one of any
                // kind and an outermost class give 587, an outermost interface 526.
                if (!it->name.length && (depth || it->kind))
                    script_report(depth || it->kind == NSF_CLASS ? 587 : 526, l, a);
                if (!it->name.length && depth == 0 && several) script_report(619, l, a);
                if (it->kind == NSF_CLASS && !c.rest_is_empty()) {
                    if (c.peek() != U':') {
                        script_report(527, l, c.col);
                    } else {
                        c.col++;
                        // base is set only when the list reads well. The text is cut at a comment,
                        // but keeps the blanks before it.
                        if (check_base_list(c)) {
                            c.skip_blanks();
                            uint32_t b = c.col, e = c.n();
                            for (uint32_t i = b; i < e; i++)
                                if (line_text(l)[i] == U'⍝') e = i;
                            it->base = {g_script.line_start[l] + b, e - b};
                        }
                    }
                } else if (!c.rest_is_empty()) {
                    script_report(583, l, c.col);
                }
                // Pushed only after the header is read, so that the tests above see the depth
                // outside this definition.
                stack[depth++] = int32_t(it - g_script.items);
                directives = true, access_seen = false;
                continue;
            }
            bool end_ns = span_equals(kw, "ENDNAMESPACE"), end_class = span_equals(kw, "ENDCLASS"),
                 end_if = span_equals(kw, "ENDINTERFACE");
            if (span_equals(kw, "END")) {
                // closes nothing
                script_report(574, l, kw_col);
                continue;
            }
            if (end_ns || end_class || end_if) {
                if (!depth) {
                    if (!several) {
                        script_report(559, l, 0);
                        continue;
                    }
                    // ends the reading at the outermost level
                    if (end_class) script_report(572, l, 0);
                    if (end_if) script_report(573, l, 0);
                    break;
                }
                script_item& open = g_script.items[stack[depth - 1]];
                // A wrong kind of end is reported but still closes the innermost definition, so
                // the lines after it are read at the level meant and one slip gives one message.
                if (end_ns && open.kind != 0) script_report(571, l, 0);
                if (end_class && open.kind != NSF_CLASS) script_report(572, l, 0);
                if (end_if && open.kind != NSF_INTERFACE) script_report(573, l, 0);
                if (!c.rest_is_empty()) script_report(583, l, c.col);
                script_item* it = new_item(SI_CLOSE, l);
                // The two items are tied both ways: the closing one has the definition as its
                // parent, and the definition's close gives the closing one's index.
                it->parent = stack[depth - 1];
                g_script.items[stack[depth - 1]].close = int32_t(it - g_script.items);
                g_script.items[stack[depth - 1]].last = l;
                depth--;
                if (!depth) closed_one = true;
                continue;
            }
            if (span_equals(kw, "PRAGMA")) {
                scan_pragma(l, c, parent);
                continue;
            }
            if (!depth) {
                script_report(559, l, 0);
                continue;
            }
            if (span_equals(kw, "ACCESS") || span_equals(kw, "USING")) {
                if (!directives) {
                    script_report(560, l, 0);
                } else if (span_equals(kw, "ACCESS")) {
                    // A second :Access line is reported and not read, so only the first can make
                    // the class public.
                    if (access_seen) script_report(531, l, 0);
                    else read_class_access(c, g_script.items[parent]);
                    access_seen = true;
                }
            } else if (span_equals(kw, "FIELD")) {
                if (def_kind != NSF_CLASS) script_report(559, l, 0);
                else scan_field(l, c, parent, def_kind);
            } else if (span_equals(kw, "PROPERTY")) {
                if (def_kind == 0) script_report(559, l, 0);
                // Read even when a namespace may not hold it, so that its accessors and its end do
                // not give further messages as strays.
                l = scan_property(l, c, parent);
            } else if (span_equals(kw, "INCLUDE")) {
                if (def_kind != NSF_CLASS) {
                    script_report(599, l, 0);
                    continue;
                }
                c.skip_blanks();
                uint32_t m = class_name_length(c.s(), c.col, c.n());
                if (!m) {
                    script_report(558, l, c.col);
                    continue;
                }
                script_item* it = new_item(SI_INCLUDE, l);
                it->parent = parent;
                it->name = {g_script.line_start[l] + c.col, m};
                c.col += m;
                if (!c.rest_is_empty()) script_report(583, l, c.col);
            } else if (span_equals(kw, "SECTION") || span_equals(kw, "ENDSECTION")) {
                // sections only group lines for the reader
            } else if (span_equals(kw, "ATTRIBUTE")) {
                scan_attribute(l, c, parent);
            } else if (span_equals(kw, "EVENT")) {
                // declares nothing: its access words and signature are only checked
                read_modifiers(&c, true);
                script_signature sig;
                read_signature(c, true, &sig, nullptr, nullptr, 0);
            } else if (unsigned d = retired_keyword(kw)) {
                script_report(d, l, kw.at - g_script.line_start[l] - 1);
            } else {
                script_report(534, l, 0);
            }
            continue;
        }
        text_span name;
        if (dfn_assignment(l, &name)) {
            if (stray) script_report(559, l, 0);
            l = scan_dfn(l, name, parent);
            continue;
        }
        if (!depth) {
            script_report(several ? 618 : 559, l, 0);
            continue;
        }
        if (def_kind == NSF_INTERFACE) {
            script_report(535, l, 0);
            continue;
        }
        if (brace_balance(l) > 0) {
            // a brace left open (f←{ whose closing line goes on after the
            // brace) cannot run as a line: what running it would report
            static const char32_t syntax[] = U"SYNTAX ERROR";
            script_report(505, l, 0, syntax, 12);
            continue;
        }
        script_item* it = new_item(SI_STATEMENT, l);
        it->parent = parent;
    }
    // each definition left open reports once, past the last line; with several
    // objects those at the outermost two levels may run to the end
    for (int d = several ? 2 : 0; d < depth; d++) script_report(580, g_script.lines, 0);
    // Has to wait for the end of the reading, as the file compared with is that of the last range
    // opened.
    line_pragmas_check();
}

// ---- diagnostics ----
namespace {

// Found by number: the text of n stands at n - 501, so the order is fixed and a text can be added
// only at the end. Texts with %ls take the arguments of script_report in order.
const char* const diagnostic_texts[] = {
    "attribute target must be ended with \">\"", "attribute target must be named",
    "invalid sub-target for attribute", "attibute Type must be specified", "error (%ls) executing line",
    "error retrieving field values", "field values must be a name-value matrix", "a type must be specified",
    "invalid character", "invalid statement for return type", "return type not specified", "bad access type",
    "bad implements type", "invalid property name[s]", "base class is not a class", "base class is sealed",
    ": base expected", "conflicting attributes given, cannot specify %ls with %ls",
    "invalid trigger target name[s]",
    "declared interface member not found. Either the member does not exist or the function syntax is incompatible",
    "no acceptable method to override. Either the method does not exist or the function syntax is incompatible",
    ":Returns is no longer supported. Use :Signature instead",
    ":ParameterList is no longer supported. Use :Signature instead", "invalid name list", "cannot find type",
    "invalid interface name", "invalid base class or interface declaration",
    "only interfaces can be declared after the base class", "recursive class definitions not permitted",
    "invalid GUI base class specified", "duplicate access statements not permitted",
    "duplicate implements statements not permitted", "unexpected access statement encountered",
    "unrecognised keyword encountered", "statement not permitted in an interface",
    "name \"%ls\" already has a value", "could not fix function", "implementation in an interface is not allowed",
    "function not terminated", "error initializing field", "a field must have a name",
    "only initializer available after field name", "an event must have a name", "invalid property function header",
    "invalid or empty property declaration", "property not terminated", "duplicate property type specified",
    "contradictory property type specified", "unrecognized property type", "a property must have a name",
    "filename must be enclosed in double quotes", "unrecognised pragma", "line pragma must include line number",
    "line end pragma must include line count", "filename not given in line pragma",
    "include target can only be a namespace", "include overwrites existing name \"%ls\".",
    "no include target specified", "statement not expected at this location",
    ":Using or :Access must appear before all other statements in a class definition",
    "statements are not permitted outside of a definition", "item not permitted in an interface",
    "this function cannot return a result", "this function cannot take a left argument",
    "this function cannot take an argument", "a destructor cannot be public", "a constructor cannot be private",
    "a constructor cannot be shared", "a destructor cannot be shared", "public operators are not permitted",
    "cannot terminate this definition with :EndNamespace", "cannot terminate this definition with :EndClass",
    "cannot terminate this definition with :EndInterface", "cannot terminate this definition with :End",
    "incomplete :Property declaration", "only a Class can contain a field", "bad value for a field",
    ":Access types can only be specified once", "invalid :Access for a class",
    "namespace,class, or interface not terminated", "mismatched dels in definition", "function not terminated",
    "further statements not permitted", "all line pragmas must refer to the same file", "incomplete line pragma",
    "an empty field initializer was encountered", "a nested class cannot be unnamed",
    "there must be white space between : and class name", "invalid array specification",
    "a namespace is not permitted at this location", "a private class cannot be used in a signature",
    "specified interface is not implemented",
    "a property then implements an interface property can only define one property",
    "a default property can only implement one named property",
    "this property type should not implement a \"shape\" function",
    "this property type must implement a \"shape\" function",
    "a function implementing an interface member cannot be private",
    "a private function cannot be defined in an interface", ":Include can only be used in a class definition",
    "diamonds are not permitted in this expression", "this name or class is not permitted here",
    "a dfn cannot be declared within dels", "recursive class definition detected",
    "too many Implements keywords detectd", "this function needs to take an argument",
    ":Access is not permitted in this function", "unbalanced quotes detected",
    "interface method \"%ls\" has not been implemented", "the included function \"%ls\" has an invalid :Signature statement",
    "the included function \"%ls\" has an invalid :Implements statement", "the line is too long",
    "override or overridable is not permitted in a shared function", "fix was canceled by user",
    "cannot read required file", ":Require not permitted at this location",
    "%ls already has a value, and cannot be overwritten by :Require",
    "assignment is not permitted in a :Required file", "assigment is not permitted outside of a :Class or :Namespace",
    "unnamed namespaces are not permitted when fixing multiple objects",
};
// 119 is 619 - 501 + 1; the bound in script_report must move together with this count.
static_assert(sizeof diagnostic_texts / sizeof *diagnostic_texts == 119);

void put_utf8(FILE* f, char32_t c) {
    // Four bytes are the most that UTF-8 needs for one character.
    char b[4];
    fwrite(b, 1, utf8_encode_scalar(c, b), f);
}

}  // namespace

void script_report(unsigned n, uint32_t line, uint32_t column, const char32_t* arg, uint32_t arg_length,
                   const char32_t* arg2, uint32_t arg2_length) {
    bool warning = n == 557 || n == 608 || n == 616;
    // Counted before the quiet test, so a quiet reading still shows in errors whether the script
    // is good. Warnings are printed but not counted.
    if (!warning) g_script.errors++;
    if (g_script.quiet) return;
    char head[96];
    int w = snprintf(head, sizeof head, "line(%u,%u) : %s AC%04u: ", line, column, warning ? "warning" : "error", n);
    fputs(head, stderr);
    const char* t = n >= 501 && n <= 619 ? diagnostic_texts[n - 501] : "Unknown Error";
    // Counts characters and not bytes, since the caret below is placed by it and an argument may
    // take several bytes a character.
    int shown = w;
    for (const char* p = t; *p; p++) {
        if (p[0] == '%' && p[1] == 'l' && p[2] == 's') {
            for (uint32_t i = 0; i < arg_length; i++) put_utf8(stderr, arg[i]);
            shown += int(arg_length);
            // a second %ls takes the second argument
            arg = arg2, arg_length = arg2_length, arg2 = nullptr, arg2_length = 0;
            p += 2;
            continue;
        }
        fputc(*p, stderr);
        shown++;
    }
    // Stays -1 when the line lies past the script, as with 580, and then neither text nor caret is
    // shown. Otherwise the 2 stands for the blank and quote before the text. With line(3,4) :
    // error AC0508: the head is 26 and the message 24 long, so the caret comes after 50 + 2 + 4 =
    // 56 blanks.
    int caret = -1;
    if (line < g_script.lines) {
        fputs(" \"", stderr);
        uint32_t m = line_len(line);
        while (m && is_blank(line_text(line)[m - 1])) m--;
        for (uint32_t i = 0; i < m; i++) {
            char32_t c = line_text(line)[i];
            // A tab becomes one blank and a line end one ?, so each character of the script takes
            // one place and the caret stays in line.
            put_utf8(stderr, c == U'\t' ? U' ' : (c == U'\r' || c == U'\n') ? U'?' : c);
        }
        fputs("\" ", stderr);
        // the caret stands under the column, counted in characters of the line
        caret = shown + 2 + int(column);
    }
    fputc('\n', stderr);
    if (caret >= 0 && column < 1022) {
        for (int i = 0; i < caret; i++) fputc(' ', stderr);
        fputs("^\n", stderr);
    }
    fflush(stderr);
}

// Makes an array of its own from the span, so the text outlives the next load. An empty span gives
// an empty vector.
pocket* script_span_text(text_span s) {
    pocket* p = pocket_alloc(ET_WCHAR32, 1, s.length);
    memcpy(pocket_data(p), g_script.text + s.at, s.length * sizeof(char32_t));
    squeeze_array(p);
    return p;
}

pocket* script_line_text(uint32_t line) { return script_span_text({g_script.line_start[line], line_len(line)}); }

// Both ends are included: 3 to 5 gives three texts. A last below first gives an empty vector, as
// for a function with no lines between its dels.
pocket* script_lines_vector(uint32_t first, uint32_t last) {
    uint64_t n = last >= first ? last - first + 1 : 0;
    temps_node hold;
    pocket* v = pocket_alloc(ET_NESTED, 1, n);
    temps_push(&hold, v);
    for (uint64_t i = 0; i < n; i++) {
        pocket* t = script_line_text(uint32_t(first + i));
        // The vector is taken from the hold each time and not from v, because making the line's
        // text allocates and the vector may have moved by then. The same holds for the return
        // below.
        static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[i] = as_word(t);
    }
    temps_pop(&hold);
    return as_pocket(hold.pocket);
}
