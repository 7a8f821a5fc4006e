// The control-structure keyword table: every keyword a line can hold, with the
// internal codes only the tokeniser and the linker produce, and its lookups.
#include <algorithm>
#include <cstring>
#include "pocket.h"
#include "root.h"
#include "tokens.h"

// Pastes the u prefix onto the three texts, so the rows can be written with plain literals; the
// numbers pass through in the order given.
#define KW(name, typed, code, own, after, b19, b20, b21, help) \
    {u##name, u##typed, code, own, after, b19, b20, b21, u##help}

// Row order does not matter to a search by code, because the lookups go through sorted indexes,
// but each code must stay unique. The two columns after the code add up to 1 for an opener (:If is
// 0 and 1), 0 for a middle part (:Else is -1 and 1) and -1 for a closer (:EndIf is -1 and 0), so a
// complete structure sums to 0.
const ctl_keyword_record ctl_keyword_table[CTL_KEYWORD_COUNT] = {
    KW("IF", ":If", 0, 0, 1, 1, 31, 31, "If"),
    KW("ANDIF", ":AndIf", 1, -1, 1, 1, 31, 31, "If"),
    KW("ORIF", ":OrIf", 2, -1, 1, 1, 31, 31, "If"),
    KW("ELSEIF", ":ElseIf", 3, -1, 1, 1, 31, 31, "Control Structures Summary"),
    KW("ELSE", ":Else", 4, -1, 1, 1, 31, 31, "Control Structures Summary"),
    KW("ENDIF", ":EndIf", 5, -1, 0, 1, 31, 31, "If"),
    KW("WHILE", ":While", 6, 0, 1, 1, 31, 31, "While"),
    KW("ENDWHILE", ":EndWhile", 7, -1, 0, 1, 31, 31, "While"),
    KW("REPEAT", ":Repeat", 8, 0, 1, 1, 31, 31, "Repeat"),
    KW("UNTIL", ":Until", 9, -1, 0, 1, 31, 31, "Repeat"),
    KW("ENDREPEAT", ":EndRepeat", 10, -1, 0, 1, 31, 31, "Repeat"),
    KW("FOR", ":For", 11, 0, 1, 1, 31, 31, "For"),
    KW("IN", ":In", 12, 0, 0, 1, 31, 31, "For"),
    KW("INEACH", ":InEach", 42, 0, 0, 1, 31, 31, "For"),
    KW("ENDFOR", ":EndFor", 13, -1, 0, 1, 31, 31, "For"),
    KW("SELECT", ":Select", 14, 0, 1, 1, 31, 31, "Select"),
    KW("CASE", ":Case", 15, -1, 1, 1, 31, 31, "Select"),
    KW("CASELIST", ":CaseList", 16, -1, 1, 1, 31, 31, "Select"),
    KW("ENDSELECT", ":EndSelect", 18, -1, 0, 1, 31, 31, "Select"),
    KW("HOLD", ":Hold", 38, 0, 1, 1, 31, 31, "Hold"),
    KW("ENDHOLD", ":EndHold", 39, -1, 0, 1, 31, 31, "Hold"),
    KW("WITH", ":With", 40, 0, 1, 1, 31, 31, "With"),
    KW("ENDWITH", ":EndWith", 41, -1, 0, 1, 31, 31, "With"),
    KW("DISPOSABLE", ":Disposable", 66, 0, 1, 1, 31, 31, "Disposable"),
    KW("ENDDISPOSABLE", ":EndDisposable", 67, -1, 0, 1, 31, 31, "Disposable"),
    KW("END", ":End", 19, -1, 0, 1, 31, 31, "Control Structures Summary"),
    KW("dodgy", "", 17, 0, 0, 1, 31, 31, ""),
    KW("dodgy", ":OrIf", 22, 0, 0, 1, 31, 31, ""),
    KW("dodgy", ":AndIf", 21, 0, 0, 1, 31, 31, ""),
    KW("GOTO", ":GoTo", 23, 0, 0, 1, 31, 31, "Goto"),
    KW("CONTINUE", ":Continue", 25, 0, 0, 1, 31, 31, "Continue"),
    KW("LEAVE", ":Leave", 26, 0, 0, 1, 31, 31, "Leave"),
    KW("RETURN", ":Return", 24, 0, 0, 1, 31, 31, "Return"),
    KW("TRAP", ":Trap", 36, 0, 1, 1, 31, 31, "Trap"),
    KW("ENDTRAP", ":EndTrap", 37, -1, 0, 1, 31, 31, "Trap"),
    KW("ACCESS", ":Access", 43, 0, 0, 1, 31, 31, "Access"),
    KW("IMPLEMENTS", ":Implements", 44, 0, 0, 1, 31, 31, "Implements"),
    KW("REQUIRE", ":Require", 45, 0, 0, 1, 31, 31, "../Object Oriented Programming/Including Script Files"),
    KW("SIGNATURE", ":Signature", 48, 0, 0, 1, 31, 31, "Signature"),
    KW("ATTRIBUTE", ":Attribute", 49, 0, 0, 1, 31, 31, "Attribute"),
    KW("FIELD", ":Field", 60, 0, 0, 1, 31, 31, "../Object Oriented Programming/Field Statement"),
    KW("CLASS", ":Class", 50, 0, 1, 1, 31, 31, "Class"),
    KW("ENDCLASS", ":EndClass", 51, -1, 0, 1, 31, 31, "Class"),
    KW("SECTION", ":Section", 64, 0, 1, 1, 31, 31, "Section"),
    KW("ENDSECTION", ":EndSection", 65, -1, 0, 1, 31, 31, "Section"),
    KW("INTERFACE", ":Interface", 52, 0, 1, 1, 31, 31, "Interface"),
    KW("ENDINTERFACE", ":EndInterface", 53, -1, 0, 1, 31, 31, "Interface"),
    KW("NAMESPACE", ":Namespace", 54, 0, 1, 1, 31, 31, "Namespace"),
    KW("ENDNAMESPACE", ":EndNamespace", 55, -1, 0, 1, 31, 31, "Namespace"),
    KW("PROPERTY", ":Property", 56, 0, 1, 1, 31, 31,
       "../Object Oriented Programming/Property Section/Property Section"),
    KW("ENDPROPERTY", ":EndProperty", 57, -1, 0, 1, 31, 31,
       "../Object Oriented Programming/Property Section/Property Section"),
    KW("dodgy", "∇", 61, 0, 0, 0, 31, 31, ""),
    KW("PRAGMA", "", 47, 0, 0, 1, 31, 31, ""),
    KW("INCLUDE", ":Include", 62, 0, 0, 1, 31, 31, "../Object Oriented Programming/Including Namespaces in Classes"),
    KW("USING", ":Using", 63, 0, 0, 1, 31, 31, "Using"),
    KW("dodgy", "{", 27, 0, 1, 1, 4, 8, ""),
    KW("dodgy", "}", 30, -1, 0, 1, 4, 8, ""),
    KW("dodgy", "}", 31, -1, 0, 1, 4, 8, ""),
    KW("dodgy", "}", 32, -1, 0, 1, 4, 8, ""),
    KW("", ":", 28, 0, 0, 1, 4, 8, ""),
    KW(":", "::", 34, 0, 0, 1, 4, 8, ""),
    KW("dodgy", "⋄", 29, 0, 0, 0, 31, 31, ""),
    KW("dodgy", "⍺←", 33, 0, 0, 0, 16, 8, ""),
    KW("dodgy", "", 35, 0, 0, 1, 31, 31, ""),
};
#undef KW

// Row numbers of the table in name order and in code order. They are held in bytes, so the table
// cannot grow past 256 rows without a wider type.
static uint8_t keywords_by_name[CTL_KEYWORD_COUNT];
static uint8_t keywords_by_code[CTL_KEYWORD_COUNT];
static bool keyword_index_ready = false;

// 16-bit code units up to and including the terminator.
static int compare_u16(const char16_t* a, const char16_t* b) {
    // The terminator takes part in the comparison, so a prefix sorts before the longer name: "IN"
    // against "INEACH" compares 0 with "E" and gives -1. Case counts.
    for (;; a++, b++) {
        unsigned x = *a, y = *b;
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

// Both finders call this first, so no caller has to prepare the index; after the first call it
// returns at once.
void ctl_keyword_index_init() {
    if (keyword_index_ready) return;
    for (unsigned i = 0; i < CTL_KEYWORD_COUNT; i++) keywords_by_name[i] = keywords_by_code[i] = uint8_t(i);
    // Several rows share the name "dodgy"; the stable sort keeps such rows in table order. Codes
    // do not repeat, so the sort by code needs no such care.
    std::stable_sort(keywords_by_name, keywords_by_name + CTL_KEYWORD_COUNT, [](uint8_t a, uint8_t b) {
        return compare_u16(ctl_keyword_table[a].name, ctl_keyword_table[b].name) < 0;
    });
    std::sort(keywords_by_code, keywords_by_code + CTL_KEYWORD_COUNT, [](uint8_t a, uint8_t b) {
        return ctl_keyword_table[a].code < ctl_keyword_table[b].code;
    });
    keyword_index_ready = true;
}

// Binary search over the half-open range lo to hi. A code that no row has, such as 20, narrows the
// range to nothing and gives a null pointer.
static const ctl_keyword_record* find_keyword_code(unsigned code) {
    ctl_keyword_index_init();
    unsigned lo = 0, hi = CTL_KEYWORD_COUNT;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        const ctl_keyword_record& r = ctl_keyword_table[keywords_by_code[mid]];
        if (r.code == code) return &r;
        if (code < r.code) hi = mid;
        else lo = mid + 1;
    }
    return nullptr;
}

// Matches the name column, not the typed form: "IF" is found, ":If" is not. For "dodgy" it gives
// whichever of those rows the halving meets first, so only the code tells them apart.
static const ctl_keyword_record* find_keyword_name(const char16_t* name) {
    ctl_keyword_index_init();
    unsigned lo = 0, hi = CTL_KEYWORD_COUNT;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        const ctl_keyword_record& r = ctl_keyword_table[keywords_by_name[mid]];
        int c = compare_u16(name, r.name);
        if (c == 0) return &r;
        if (c < 0) hi = mid;
        else lo = mid + 1;
    }
    return nullptr;
}

// The record is both question and answer: a name that is not null decides and the code is then
// ignored, otherwise the code is used. When nothing matches, the record is left as it was.
bool ctl_keyword_lookup(ctl_keyword_record* record) {
    const ctl_keyword_record* r = record->name ? find_keyword_name(record->name) : find_keyword_code(record->code);
    if (!r) return false;
    const char16_t* keep = record->name;
    *record = *r;
    // The copy has just replaced the name pointer with the table's; a caller who asked by name
    // gets its own pointer back.
    if (keep) record->name = keep;
    return true;
}

static bool is_internal(const ctl_keyword_record* r) { return compare_u16(r->name, u"dodgy") == 0; }

// Counted from the name plus one for the colon: "ENDIF" gives 5 + 1 = 6, the length of ":EndIf".
// Internal rows answer 1 before that, as "dodgy" is not text from a line, and an unknown code
// answers 0.
unsigned ctl_keyword_typed_length(unsigned code) {
    const ctl_keyword_record* r = find_keyword_code(code);
    if (!r) return 0;
    if (is_internal(r)) return 1;
    unsigned n = 0;
    while (r->name[n]) n++;
    return n + 1;
}

// The answer lies in one static buffer that the next call overwrites, so it must be used or copied
// before then. An unknown code gives an empty string.
const char16_t* ctl_keyword_typed_form(unsigned code) {
    static char16_t buffer[32];
    buffer[0] = 0;
    const ctl_keyword_record* r = find_keyword_code(code);
    if (!r) return buffer;
    unsigned i = 0;
    for (; r->typed[i] && i + 1 < sizeof buffer / sizeof buffer[0]; i++) buffer[i] = r->typed[i];
    buffer[i] = 0;
    return buffer;
}

// Two passes, since the vector is allocated at its full size. Both must apply the same test to the
// typed form, or k would run past the items or leave some unfilled. The test also admits ":" and
// "::".
void ctl_keyword_list() {
    unsigned count = 0;
    for (const ctl_keyword_record& r : ctl_keyword_table)
        if (r.typed[0] == u':') count++;
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, count));  // items start empty
    unsigned k = 0;
    for (const ctl_keyword_record& r : ctl_keyword_table) {
        if (r.typed[0] != u':') continue;
        uint64_t n = 0;
        while (r.typed[n]) n++;
        pocket* item = pocket_alloc(ET_WCHAR16, 1, n);
        memcpy(pocket_data(item), r.typed, n * sizeof(char16_t));
        // The vector's data address is fetched anew for each item, because the allocation above
        // may have moved the block; Rslt is where its current place is kept.
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[k++] = as_word(item);
    }
}
