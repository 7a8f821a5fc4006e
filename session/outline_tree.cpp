// The outline of an edit window's text: a scan of its lines for ∇ functions,
// multi-line dfns and control structures, and the queries over the entries.
#include "outline_tree.h"
#include <algorithm>

namespace {

// Member flags (as a class's members carry them).
constexpr uint32_t MF_PUBLIC_BIT = 0x1, MF_CONSTRUCTOR_BIT = 0x2, MF_INSTANCE_BIT = 0x20, MF_SHARED_BIT = 0x40,
                   MF_PRIVATE_BIT = 0x2000;

// One row of the control-word table. word_at lower-cases what it reads, so text must be lower-case
// letters only to match. one_line marks a statement with no :End of its own: its entry goes in the
// list but is not pushed on the open stack.
struct keyword {
    const char32_t* text;  // lower case, without the colon
    unsigned code;
    bool one_line;
};
// Control keywords that make entries (codes of the keyword table).
const keyword keywords[] = {
    {U"if", OK_IF, false},         {U"while", OK_WHILE, false},         {U"repeat", OK_REPEAT, false},
    {U"for", OK_FOR, false},       {U"select", OK_SELECT, false},       {U"trap", OK_TRAP, false},
    {U"hold", OK_HOLD, false},     {U"with", OK_WITH, false},           {U"require", OK_REQUIRE, true},
    {U"class", OK_CLASS, false},   {U"interface", OK_INTERFACE, false}, {U"namespace", OK_NAMESPACE, false},
    {U"property", OK_PROPERTY, false}, {U"field", OK_FIELD, true},      {U"include", OK_INCLUDE, true},
    {U"section", OK_SECTION, false},
};
// Openers that make no entry but must still pair with their end.
const char32_t* const pair_only[] = {U"disposable"};

// Digits count, so this tests a character inside a name and not only its first. ∆, ⍙ and ⎕ lie
// above the 0xC0 to 0x1FFF range and are listed one by one; × (0xD7) and ÷ (0xF7) lie within it
// and are taken out. The dot is left to the callers.
bool name_char(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_' ||
           c == U'∆' || c == U'⍙' || c == U'⎕' || (c >= 0xC0 && c < 0x2000 && c != 0xD7 && c != 0xF7);
}

// Folds ASCII only, which is enough because the words compared with the result are plain letters.
char32_t lower(char32_t c) { return c >= U'A' && c <= U'Z' ? char32_t(c + 32) : c; }

// May return l.size(), so callers test the result before they index the line with it.
size_t skip_blanks(const std::u32string& l, size_t i) {
    while (i < l.size() && (l[i] == U' ' || l[i] == U'\t')) i++;
    return i;
}

// The word at i (letters only, lower case) and where it ends.
std::u32string word_at(const std::u32string& l, size_t i, size_t* end) {
    std::u32string w;
    while (i < l.size() && ((l[i] >= U'a' && l[i] <= U'z') || (l[i] >= U'A' && l[i] <= U'Z'))) w += lower(l[i++]);
    *end = i;
    return w;
}

// A name at i (after blanks), up to the first character that is no part of one.
std::u32string name_at(const std::u32string& l, size_t i) {
    // The dot is accepted here, so "A.B" comes back as one name; outline_rebuild cuts it for the
    // kinds that keep only the first part.
    i = skip_blanks(l, i);
    size_t e = i;
    while (e < l.size() && (name_char(l[e]) || l[e] == U'.')) e++;
    return l.substr(i, e - i);
}

// The name after the keywords of the set at i.
std::u32string name_after_words(const std::u32string& l, size_t i, std::initializer_list<const char32_t*> skip) {
    // Each round consumes a non-empty word, so the loop ends. The first word outside the set is
    // not consumed: i still stands before it, and name_at reads it whole with its digits. " Public
    // Shared Count←0" skips two words and gives "Count".
    for (;;) {
        i = skip_blanks(l, i);
        size_t e;
        std::u32string w = word_at(l, i, &e);
        if (w.empty()) break;
        bool known = false;
        for (const char32_t* s : skip) known = known || w == s;
        if (!known) break;
        i = e;
    }
    return name_at(l, i);
}

// The name a ∇ header defines: the function (a f w, f w, f) or the operator
// inside its parentheses ((aa op ww) w).
std::u32string header_name(const std::u32string& h) {
    // Locals after ";" and a trailing comment go first, so that an arrow or a parenthesis in them
    // is not taken for part of the header.
    size_t stop = h.find_first_of(U";⍝");
    std::u32string s = h.substr(0, stop);
    size_t arrow = s.find(U'←');
    if (arrow != std::u32string::npos) s = s.substr(arrow + 1);
    struct item {
        std::u32string text;
        bool group;
    };
    std::vector<item> items;
    for (size_t i = 0; i < s.size();) {
        char32_t c = s[i];
        if (c == U'(' || c == U'{') {
            char32_t close = c == U'(' ? U')' : U'}';
            size_t e = s.find(close, i);
            // An unclosed bracket takes the rest of the header as its text; i then passes the end
            // and the loop stops.
            if (e == std::u32string::npos) e = s.size();
            items.push_back({s.substr(i + 1, e - i - 1), c == U'('});
            if (c == U'{') items.back().group = false, items.back().text.clear();  // a left argument
            i = e + 1;
        } else if (name_char(c)) {
            size_t e = i;
            while (e < s.size() && name_char(s[e])) e++;
            items.push_back({s.substr(i, e - i), false});
            i = e;
        } else {
            i++;
        }
    }
    if (items.empty()) return {};
    // Position decides which item is the name: with three items the middle one, else the first. "a
    // f w" and "{a} f w" both give f, since the braced argument still counts as an item; "f w" and
    // "f" give the first.
    const item& f = items.size() >= 3 ? items[1] : items[0];
    if (!f.group) return f.text;
    std::vector<std::u32string> inner;
    for (size_t i = 0; i < f.text.size();) {
        if (!name_char(f.text[i])) {
            i++;
            continue;
        }
        size_t e = i;
        while (e < f.text.size() && name_char(f.text[e])) e++;
        inner.push_back(f.text.substr(i, e - i));
        i = e;
    }
    // Inside an operator's parentheses the name follows its left operand: "aa op ww" and "aa op"
    // both give op. A single word is taken as the name itself.
    return inner.size() >= 2 ? inner[1] : inner.empty() ? std::u32string() : inner[0];
}

// The member flags of the access keywords on an :Access line (the defaults
// private and instance added).
uint32_t access_flags(const std::u32string& l, size_t i) {
    // Bits gather over the whole line, so word order does not matter, and unknown words are passed
    // over. "Public Shared" gives 0x41; a bare :Access gives 0x2020 from the two defaults below.
    uint32_t f = 0;
    for (;;) {
        i = skip_blanks(l, i);
        size_t e;
        std::u32string w = word_at(l, i, &e);
        if (w.empty()) break;
        if (w == U"public") f |= MF_PUBLIC_BIT;
        else if (w == U"private") f |= MF_PRIVATE_BIT;
        else if (w == U"instance") f |= MF_INSTANCE_BIT;
        else if (w == U"shared") f |= MF_SHARED_BIT;
        else if (w == U"override") f |= 0x1000;
        else if (w == U"overridable") f |= 0x8000;
        else if (w == U"webmethod") f |= MF_PUBLIC_BIT | MF_INSTANCE_BIT;
        i = e;
    }
    // The defaults are tested after the loop, once it is known that no word on the line set the
    // opposite bit.
    if (!(f & MF_PUBLIC_BIT)) f |= MF_PRIVATE_BIT;
    if (!(f & MF_SHARED_BIT)) f |= MF_INSTANCE_BIT;
    return f;
}

// An opener waiting for its end. It holds an index and not a pointer because the list grows during
// the scan and may move its entries.
struct open_block {
    size_t entry;  // index into the list, or SIZE_MAX for a pair-only opener
    bool function;
};

// Braces outside quotes and comments: each opening brace's column, each
// closing brace's column (in order, with its kind).
void braces(const std::u32string& l, std::vector<std::pair<long, bool>>* out) {
    // A doubled quote inside a string flips this twice and leaves it as it was. The state starts
    // afresh on each line, so a string does not run on to the next.
    bool quoted = false;
    for (size_t i = 0; i < l.size(); i++) {
        char32_t c = l[i];
        if (c == U'\'') quoted = !quoted;
        else if (quoted) continue;
        else if (c == U'⍝') return;
        else if (c == U'{') out->push_back({long(i), true});
        else if (c == U'}') out->push_back({long(i), false});
    }
}

// Turns a provisional one-line entry into a range. Until this runs, first and last are equal and
// the queries built on spans pass the entry over.
void close_entry(outline_item& e, long line, long column, unsigned kind) {
    e.last = line;
    e.close_column = column;
    e.close_kind = kind;
}

// The filter is -1 for every kind, OK_CONTAINER for class, interface or namespace together, or one
// exact kind.
bool kind_matches(unsigned kind, int filter) {
    if (filter == -1) return true;
    if (filter == int(OK_CONTAINER)) return kind == OK_CLASS || kind == OK_INTERFACE || kind == OK_NAMESPACE;
    return int(kind) == filter;
}

// Both end lines belong to the entry. One-line entries hold no line, which also hides blocks that
// abandon has collapsed.
bool spans(const outline_item& e, long line) { return e.first <= line && line <= e.last && e.first != e.last; }

// The keyword's display length: a colon and its text; 1 for a block with no
// keyword text (∇ and braces).
long opener_length(unsigned kind) {
    // OK_IF gives 3, the length of ":If"; the hit tests by column rely on this width.
    for (const keyword& k : keywords)
        if (k.code == kind) return long(std::char_traits<char32_t>::length(k.text)) + 1;
    return 1;
}

}  // namespace

// Scans the lines once with two stacks: open for ∇ functions and keyword blocks, open_braces for
// dfns. Entries are appended when a block opens, or for a dfn when its brace closes. A second pass
// adds the function flags, and the sort comes last. Pass script true for namespace, class and
// interface text, as editor_window_outline does; otherwise an outermost class or namespace line
// gets no entry.
outline_items outline_rebuild(const std::vector<std::u32string>& lines, bool script) {
    outline_items list;
    std::vector<open_block> open;
    struct brace {
        long line, column;
        int level;
    };
    std::vector<brace> open_braces;
    // a block left open when its enclosing one ends is one line long
    auto abandon = [&](size_t entry) {
        if (entry == SIZE_MAX) return;
        outline_item& e = list[entry];
        e.last = e.first;
        e.close_kind = e.kind;
        e.close_column = e.open_column;
    };
    std::vector<std::pair<long, long>> properties;  // property blocks' lines
    for (long n = 0; n < long(lines.size()); n++) {
        const std::u32string& l = lines[size_t(n)];
        size_t b = skip_blanks(l, 0);
        if (b < l.size() && l[b] == U'∇') {
            size_t r = skip_blanks(l, b + 1);
            // ∇ followed by nothing, by another ∇ or by a comment is a closing line; any other
            // text makes it a header.
            bool lone = r >= l.size() || l[r] == U'∇' || l[r] == U'⍝';
            if (lone) {
                // closes the innermost open function, and what it left open
                for (size_t k = open.size(); k-- > 0;) {
                    if (!open[k].function) continue;
                    // Keyword blocks still open inside the function cannot be closed after it, so
                    // they shrink to their first line and leave the stack with it.
                    for (size_t j = k + 1; j < open.size(); j++) abandon(open[j].entry);
                    outline_item& e = list[open[k].entry];
                    close_entry(e, n, long(b), OK_FUNCTION);
                    open.resize(k);
                    break;
                }
                continue;
            }
            outline_item e;
            // The range is one line for now; the closing ∇ sets last through the index pushed
            // below.
            e.first = e.last = n;
            e.kind = OK_FUNCTION;
            e.level = int(open.size());
            e.name = header_name(l.substr(r));
            e.open_column = e.close_column = long(b);
            e.close_kind = OK_FUNCTION;
            list.push_back(e);
            open.push_back({list.size() - 1, true});
            // Header lines skip the brace scan, so the braces round a left argument in "{a} f w"
            // open no dfn.
            continue;
        }
        // multi-line dfns: a brace closed on a later line than it opened
        std::vector<std::pair<long, bool>> bs;
        braces(l, &bs);
        for (const auto& [column, opening] : bs) {
            if (opening) {
                // The level is taken at the opening and counts both stacks: a brace inside one
                // function and one outer brace gets level 2.
                open_braces.push_back({n, column, int(open.size() + open_braces.size())});
                continue;
            }
            // A closing brace with no partner is ignored.
            if (open_braces.empty()) continue;
            brace o = open_braces.back();
            open_braces.pop_back();
            // A dfn closed on the line it opened on makes no entry, but its brace must still be
            // popped to keep the pairs right.
            if (o.line == n) continue;
            outline_item e;
            e.first = o.line;
            e.last = n;
            e.kind = e.close_kind = OK_DFN;
            e.level = o.level;
            e.open_column = o.column;
            e.close_column = column;
            const std::u32string& h = lines[size_t(o.line)];
            // The name is what stands directly before the arrow ahead of the brace. For "sum←{"
            // the column is 4, before is "sum←", and stepping back over name characters gives
            // "sum". With no arrow there the dfn stays unnamed.
            std::u32string before = h.substr(0, size_t(o.column));
            while (!before.empty() && before.back() == U' ') before.pop_back();
            if (!before.empty() && before.back() == U'←') {
                before.pop_back();
                size_t s = before.size();
                while (s > 0 && name_char(before[s - 1])) s--;
                e.name = before.substr(s);
            }
            list.push_back(e);
        }
        if (b >= l.size() || l[b] != U':') continue;
        size_t end;
        std::u32string k = word_at(l, b + 1, &end);
        if (k.empty()) continue;
        if (k == U"access" || k == U"implements") continue;  // read with the function's flags below
        // The closing word is not compared with the opener: a word that begins with "end", or
        // "until", ends the top block of the stack.
        bool closer = k.rfind(U"end", 0) == 0 || k == U"until";
        if (closer) {
            // the innermost open keyword block ends here
            if (open.empty() || open.back().function) continue;
            size_t entry = open.back().entry;
            open.pop_back();
            if (entry == SIZE_MAX) continue;
            outline_item& e = list[entry];
            if (!script && e.level == 0 && (e.kind == OK_CLASS || e.kind == OK_NAMESPACE)) continue;
            close_entry(e, n, long(b), e.kind);
            // Recorded only when the block is closed, since the accessor test below needs the
            // final last line.
            if (e.kind == OK_PROPERTY) properties.push_back({e.first, e.last});
            continue;
        }
        const keyword* kw = nullptr;
        for (const keyword& c : keywords)
            if (k == c.text) kw = &c;
        // Words such as :Else or :Case come here and change nothing; a pair-only opener is pushed
        // so that its end does not pop the block around it.
        if (!kw) {
            for (const char32_t* p : pair_only)
                if (k == p) open.push_back({SIZE_MAX, false});
            continue;
        }
        // outside a script, a class or namespace line at the outer level opens nothing
        if (!script && open.empty() && (kw->code == OK_CLASS || kw->code == OK_NAMESPACE)) {
            // Pushed without an entry so that its end line still has something to pop. Blocks
            // inside it now find the stack non-empty and make entries as usual.
            open.push_back({SIZE_MAX, false});
            continue;
        }
        outline_item e;
        e.first = e.last = n;
        e.kind = e.close_kind = kw->code;
        e.level = int(open.size());
        e.open_column = e.close_column = long(b);
        switch (kw->code) {
            case OK_CLASS: case OK_NAMESPACE: case OK_INTERFACE: case OK_SECTION: e.name = name_at(l, end); break;
            case OK_PROPERTY:
                e.name = name_after_words(l, end, {U"simple", U"numbered", U"keyed", U"default", U"public",
                                                   U"private", U"instance", U"shared"});
                break;
            case OK_FIELD:
                e.name = name_after_words(l, end, {U"public", U"private", U"instance", U"shared", U"readonly"});
                break;
            default: break;
        }
        if (e.kind == OK_CLASS || e.kind == OK_NAMESPACE || e.kind == OK_INTERFACE || e.kind == OK_SECTION ||
            e.kind == OK_PROPERTY || e.kind == OK_FIELD) {
            size_t dot = e.name.find(U'.');
            // Classes and namespaces keep a dotted name whole; for the other named kinds "A.B"
            // becomes "A".
            if (e.kind != OK_NAMESPACE && e.kind != OK_CLASS && dot != std::u32string::npos) e.name.resize(dot);
        }
        list.push_back(e);
        if (!kw->one_line) open.push_back({list.size() - 1, false});
    }
    // What is still open at the end of the text shrinks to one line. This needs the indexes and so
    // must run before the sort.
    for (const open_block& o : open) abandon(o.entry);
    // a function's flags: its :Access and :Implements statements, and
    // whether it is a property's accessor
    for (outline_item& e : list) {
        if (e.kind != OK_FUNCTION && e.kind != OK_DFN) continue;
        // Only lines strictly between header and end are read, so an entry without an end gets no
        // flags here. A function with no :Access line keeps its access bits at zero: the defaults
        // apply only where the statement is present.
        for (long n = e.first + 1; n < e.last; n++) {
            const std::u32string& l = lines[size_t(n)];
            size_t b = skip_blanks(l, 0), end;
            if (b >= l.size() || l[b] != U':') continue;
            std::u32string k = word_at(l, b + 1, &end);
            if (k == U"access") e.flags |= access_flags(l, end);
            else if (k == U"implements") {
                size_t e0 = skip_blanks(l, end), e1;
                if (word_at(l, e0, &e1) == U"constructor") e.flags |= MF_CONSTRUCTOR_BIT;
            }
        }
        // A function or dfn that starts strictly inside a property's lines is marked with both
        // bits; outline_first_of_kind_in_container later tests for the pair.
        for (const auto& [f, t] : properties)
            if (f < e.first && e.first < t) e.flags |= 0x18;
    }
    // Dfns were appended at their closing line, so the list is out of order until here. The
    // queries below depend on ascending first lines, and entries that share a line keep the order
    // they were added in. Indexes taken earlier are no longer valid after this.
    std::stable_sort(list.begin(), list.end(), [](const outline_item& a, const outline_item& b) { return a.first < b.first; });
    return list;
}

const outline_item* outline_innermost(const outline_items& list, long line, int kind) {
    const outline_item* best = nullptr;
    for (const outline_item& e : list)
        if (spans(e, line) && kind_matches(e.kind, kind) && (!best || e.first >= best->first)) best = &e;
    return best;
}

const outline_item* outline_innermost_of_kinds(const outline_items& list, long line, std::initializer_list<int> kinds) {
    const outline_item* best = nullptr;
    for (int k : kinds) {
        const outline_item* e = outline_innermost(list, line, k);
        // On equal first lines the entry later in the list wins, by comparing addresses, which
        // matches the rule in outline_innermost whatever the order of kinds.
        if (e && (!best || e->first > best->first || (e->first == best->first && e > best))) best = e;
    }
    return best;
}

// The list is in order of first line, so the first function or dfn that spans the line is one that
// starts earliest.
const outline_item* outline_outermost_function(const outline_items& list, long line) {
    for (const outline_item& e : list)
        if ((e.kind == OK_FUNCTION || e.kind == OK_DFN) && spans(e, line)) return &e;
    return nullptr;
}

namespace {

// The innermost entry of the kinds that holds the whole of the entry: the
// line above an entry may lie in a sibling that ends there.
const outline_item* enclosing(const outline_items& list, const outline_item* e, std::initializer_list<int> kinds) {
    const outline_item* best = nullptr;
    for (const outline_item& o : list) {
        if (&o == e || o.first == o.last || o.first > e->first || o.last < e->last) continue;
        // Without this, two entries with the same range would each be the other's parent, and the
        // climb in path_of would go round between them.
        if (o.first == e->first && o.last == e->last && &o > e) continue;  // the same range: the outer comes first
        bool kind = false;
        for (int k : kinds) kind = kind || kind_matches(o.kind, k);
        if (kind && (!best || o.first >= best->first)) best = &o;
    }
    return best;
}

std::u32string path_of(const outline_items& list, long line, std::initializer_list<int> kinds,
                       const outline_item** inner) {
    std::u32string path;
    const outline_item* e = outline_innermost_of_kinds(list, line, kinds);
    if (inner) *inner = e;
    for (int depth = 0; e && depth < 1000; depth++) {
        if (!e->name.empty()) path = path.empty() ? e->name : e->name + U"." + path;
        e = enclosing(list, e, kinds);
    }
    return path;
}

}  // namespace

// Functions are left out, so a line inside ns.C.f gives "ns.C"; outside any container the path is
// empty.
std::u32string outline_path(const outline_items& list, long line) {
    return path_of(list, line, {int(OK_CONTAINER)}, nullptr);
}

// The path behind editor_caption_member. Sections are not among the kinds, so the regions from
// outline_add_header_regions do not show in it.
std::u32string outline_path_with_functions(const outline_items& list, long line, const outline_item** inner) {
    return path_of(list, line, {int(OK_CLASS), int(OK_NAMESPACE), int(OK_INTERFACE), int(OK_FUNCTION), int(OK_DFN)},
                   inner);
}

// Walks down one part at a time, narrowing lo and hi to the entry just found. For "ns.C.f" it
// returns f and sets container to C; for a single part container is null. When a part is not found
// it returns null and leaves container unwritten.
const outline_item* outline_find_path(const outline_items& list, long lines, const std::u32string& dotted,
                                      const outline_item** container) {
    long lo = 0, hi = lines > 0 ? lines - 1 : 0;
    const outline_item* found = nullptr;
    const outline_item* outer = nullptr;
    size_t at = 0;
    while (at < dotted.size()) {
        size_t end = dotted.find(U'.', at);
        if (end == std::u32string::npos) end = dotted.size();
        std::u32string part = dotted.substr(at, end - at);
        const outline_item* hit = nullptr;
        // direct members only: an entry that does not match is stepped over
        // whole; a section is a range, not a level
        long skip_to = lo;
        for (const outline_item& e : list) {
            if (e.first < lo || e.last > hi || &e == found || e.first < skip_to) continue;
            if (e.kind == OK_SECTION) continue;
            if (e.name == part) {
                hit = &e;
                break;
            }
            skip_to = e.last + 1;
        }
        if (!hit) return nullptr;
        outer = found;
        found = hit;
        lo = hit->first, hi = hit->last;
        at = end + 1;
    }
    if (container) *container = outer;
    return found;
}

// Gives the first line of the earliest such entry whose container is the one around the given
// line, or -1 if there is none. When that line is in no container, c is null and entries without
// an owner are the ones that match.
long outline_first_of_kind_in_container(const outline_items& list, long line, unsigned kind, int container_kind) {
    const outline_item* c = outline_innermost(list, line, container_kind);
    long best = -1;
    for (const outline_item& e : list) {
        if (e.kind != kind) continue;
        if (kind == OK_FUNCTION && (e.flags & 0x18) == 0x18) continue;  // a property's accessor
        const outline_item* own = e.first > 0 ? outline_innermost(list, e.first - 1, container_kind) : nullptr;
        // the line above may lie outside the container that holds the entry
        if (own && !(own->first <= e.first && e.last <= own->last)) own = nullptr;
        if (own != c) continue;
        if (best < 0 || e.first < best) best = e.first;
    }
    return best;
}

// A lone entry on the line is returned whatever the column. With several, the column must fall on
// an opener: ":If" at column 2 covers 2 to 4, a brace or ∇ just its own column. Elsewhere the
// result is null.
const outline_item* outline_entry_at_opener(const outline_items& list, long line, long column) {
    const outline_item* first = nullptr;
    int count = 0;
    for (const outline_item& e : list)
        if (e.first == line && ++count == 1) first = &e;
    if (count <= 1) return first;
    for (const outline_item& e : list)
        if (e.first == line && e.open_column <= column && column < e.open_column + opener_length(e.kind)) return &e;
    return nullptr;
}

// Mirrors outline_entry_at_opener for the last line. One-line entries end where they start, so
// they count here too. For an :If block the width is 3 + 3 = 6, the length of ":EndIf".
const outline_item* outline_entry_at_closer(const outline_items& list, long line, long column) {
    const outline_item* first = nullptr;
    int count = 0;
    for (const outline_item& e : list)
        if (e.last == line && ++count == 1) first = &e;
    if (count <= 1) return first;
    for (const outline_item& e : list) {
        if (e.last != line) continue;
        // a closing keyword is :End and the opener's word
        long n = e.kind == OK_FUNCTION || e.kind == OK_DFN ? 1 : opener_length(e.kind) + 3;
        if (e.close_column <= column && column < e.close_column + n) return &e;
    }
    return nullptr;
}

// Where several entries start on the line, the one earliest in the list is given.
const outline_item* outline_entry_starting_at(const outline_items& list, long line) {
    for (const outline_item& e : list)
        if (e.first == line) return &e;
    return nullptr;
}

// Marks the lines shown before and after a method as sections. With 3 header lines, 10 method
// lines and 15 lines in all, they are 0 to 2 and 13 to 14. Both go in at their sorted places,
// since the queries need that order; inserting makes pointers into the list invalid.
void outline_add_header_regions(outline_items& list, long header_lines, long method_lines, long line_count) {
    if (header_lines <= 0 || method_lines <= 0) return;
    outline_item e;
    e.kind = e.close_kind = OK_SECTION;
    e.first = 0;
    e.last = header_lines - 1;
    list.insert(list.begin(), e);
    e.first = header_lines + method_lines;
    e.last = line_count - 1;
    if (e.first > e.last) return;  // no closing lines shown
    // before the first entry that does not start earlier
    auto at = std::find_if(list.begin(), list.end(), [&](const outline_item& o) { return o.first >= e.first; });
    list.insert(at, e);
}

void outline_shift(outline_items& list, long line, long delta) {
    for (outline_item& e : list) {
        if (e.first > line) e.first += delta;
        if (e.last > line) e.last += delta;
    }
}

long outline_count(const outline_items& list, int kind) {
    long n = 0;
    // The match counts as 0 or 1; a kind of -1 counts the whole list.
    for (const outline_item& e : list) n += kind_matches(e.kind, kind);
    return n;
}

// For OK_FUNCTION and 3 the text is "r←Method3 args", with name_at 2 and kind_length 6, so a
// caller can find the name and the word before its number. Either pointer may be null. The
// parameter name_at hides the function of that name in this body.
std::u32string outline_new_item_text(unsigned kind, long number, size_t* name_at, size_t* kind_length) {
    const char32_t* word = kind == OK_CLASS ? U"Class" : kind == OK_PROPERTY ? U"Property" : kind == OK_FIELD ? U"Field"
                           : kind == OK_FUNCTION ? U"Method" : kind == OK_OPERATOR ? U"Operator"
                           : kind == OK_CONSTRUCTOR ? U"Constructor" : nullptr;
    // Both results are cleared before the test for a known kind, so an unsupported kind gives an
    // empty text and two zeros.
    if (name_at) *name_at = 0;
    if (kind_length) *kind_length = 0;
    if (!word) return {};
    std::string digits = std::to_string(number);
    std::u32string t = word;
    if (kind_length) *kind_length = t.size();
    t += std::u32string(digits.begin(), digits.end());
    if (kind == OK_FUNCTION || kind == OK_OPERATOR) {
        t = U"r←" + t + U" args";
        // The name now starts after the two characters "r←"; kind_length is counted from there and
        // does not change.
        if (name_at) *name_at = 2;
    } else if (kind == OK_CONSTRUCTOR) {
        t += U" args";
    }
    return t;
}
