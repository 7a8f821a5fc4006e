// The Find pattern engine: the compiler of search texts into word codes, the
// backtracking matcher over 32-bit characters, and the error texts.
#include "find_pattern.h"
#include <algorithm>
#include <cstring>
#include <cwchar>

// Reset by every regex_compile. A leading ∧ emits no word code and is reported only in anchored,
// which regex_search takes as an argument.
regex_compile_state regex_last_compile = {0, 0, false};
// Nonzero asks a running match to give up. The search that obeys sets it back to 0 and returns -2,
// so one request ends one search.
volatile int regex_cancel = 0;
// Optional: polled together with regex_cancel, and null means that only the flag is looked at.
int (*regex_interrupt_test)() = nullptr;

namespace {

constexpr char32_t CR = 13, LOGICAL_AND = 0x2227;
// Runs and counted repetitions each cost the matcher a nested call; a
// pattern holding more than this many is refused as too large.
constexpr int MAX_BACKTRACK_ELEMENTS = 1000;  // tuned: keeps the matcher's depth far inside any thread's stack

// Folds only a to z. Other letters, such as é, keep their case and match only themselves.
char32_t fold(char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; }

// The APL and and the ASCII caret count as one character.
bool literal_accepts(char32_t stored, char32_t c) {
    return c == stored || (stored == LOGICAL_AND && c == U'^') || (stored == U'^' && c == LOGICAL_AND);
}

// ---- the compiler ----

struct compiler {
    const char32_t* p;
    size_t n, i;
    // out is the next free word and end is one past the last, so end - out is the room left.
    int32_t* out;
    int32_t* end;
    int32_t* last;  // the last element written, for "*" and counts
    bool ignore_case;
    // Counts runs and counted elements against MAX_BACKTRACK_ELEMENTS.
    int backtracking;
};

bool room(const compiler& c, size_t words) { return c.end - c.out >= ptrdiff_t(words); }

// Writes a code and at most one operand, and returns 0 or error 50. Nothing is written when the
// whole element does not fit. It also makes the element the last one, the target of a following
// "*" or count.
int emit(compiler& c, int32_t code, int operands, int32_t a = 0) {
    if (!room(c, size_t(1 + operands))) return 50;
    c.last = c.out;
    *c.out++ = code;
    if (operands) *c.out++ = a;
    return 0;
}

int emit_literal(compiler& c, char32_t ch) {
    // The pattern's letter is folded once here, so the matcher has to fold only the character from
    // the text.
    if (c.ignore_case) return emit(c, FP_LITERAL_NOCASE, 1, int32_t(fold(ch)));
    return emit(c, FP_LITERAL, 1, int32_t(ch));
}

// Each bitmap word carries only eight bits. For "A", 65, that is word 8 and bit 1; class_has reads
// it the same way.
void set_bit(int32_t* bitmap, uint32_t ch) { bitmap[ch >> 3] |= int32_t(1u << (ch & 7)); }

// Adds first..last to the class: bits below 256, a range above.
int class_add(compiler& c, int32_t* cls, uint32_t first, uint32_t last) {
    // A reversed range such as "z-a" adds nothing and is no error.
    if (first > last) return 0;
    for (uint32_t ch = first; ch <= last && ch < 256; ch++) set_bit(cls + 1, ch);
    if (last < 256) return 0;
    // A range across 255 is split: 0xF0 to 0x120 sets the bits 0xF0 to 0xFF and appends the range
    // 0x100 to 0x120.
    if (first < 256) first = 256;
    // The pairs must lie directly behind the count word, so nothing else may be emitted until
    // class_finish is done.
    if (!room(c, 2)) return 50;
    *c.out++ = int32_t(first);
    *c.out++ = int32_t(last);
    cls[1 + FP_CLASS_BITMAP_WORDS]++;
    return 0;
}

// Sorts and merges the ranges of a class; with negate, takes their
// complement above 255.
int class_finish(compiler& c, int32_t* cls, bool negate) {
    // A class is laid out as its code, the bitmap, the number of ranges, and then two words for
    // each range. operand_words and class_has rely on this order.
    int32_t* count = cls + 1 + FP_CLASS_BITMAP_WORDS;
    uint32_t* r = reinterpret_cast<uint32_t*>(count + 1);
    size_t k = size_t(*count);
    struct pair { uint32_t a, b; };
    pair* pr = reinterpret_cast<pair*>(r);
    std::sort(pr, pr + k, [](const pair& x, const pair& y) { return x.a < y.a; });
    // The first m pairs are the merged ones, written over the pairs already read. Neighbours merge
    // as well as overlaps: 0x100 to 0x110 and 0x111 to 0x120 become one range.
    size_t m = 0;
    for (size_t j = 0; j < k; j++) {
        if (m && (pr[j].a <= pr[m - 1].b || pr[j].a - 1 == pr[m - 1].b)) {
            if (pr[j].b > pr[m - 1].b) pr[m - 1].b = pr[j].b;
        } else {
            pr[m++] = pr[j];
        }
    }
    if (negate) {
        // The mask keeps the eight bits a word uses, since the complement also turns on the unused
        // upper ones.
        for (size_t w = 0; w < FP_CLASS_BITMAP_WORDS; w++) cls[1 + w] = ~cls[1 + w] & 0xFF;
        cls[1] &= ~1;  // character 0 is never a member
        // the gaps between the ranges from 256 up, written in place: gap g
        // is written only after range g has been read
        c.out = count + 1 + 2 * m;
        // m ranges can leave m + 1 gaps, so one more pair than the merged ranges take may be
        // needed.
        if (!room(c, 2)) return 50;
        // 64 bits wide, so that the step past a range ending at 0xFFFFFFFF does not wrap to 0 and
        // add a false gap. Negating 0x100 to 0x1FF leaves 0x200 to 0xFFFFFFFF.
        uint64_t from = 256;
        size_t g = 0;
        for (size_t j = 0; j < m; j++) {
            pair cur = pr[j];
            if (cur.a > from) pr[g++] = {uint32_t(from), cur.a - 1};
            from = uint64_t(cur.b) + 1;
        }
        if (from <= 0xFFFFFFFFu) pr[g++] = {uint32_t(from), 0xFFFFFFFFu};
        m = g;
    }
    *count = int32_t(m);
    // Moves the write position back behind the ranges that remain, so the next element follows
    // without a hole.
    c.out = count + 1 + 2 * m;
    return 0;
}

int compile_class(compiler& c) {
    // the opening "[" is at c.i
    if (!room(c, 2 + FP_CLASS_BITMAP_WORDS)) return 50;
    int32_t* cls = c.out;
    memset(cls, 0, (2 + FP_CLASS_BITMAP_WORDS) * sizeof(int32_t));
    cls[0] = FP_CLASS;
    c.out += 2 + FP_CLASS_BITMAP_WORDS;
    size_t j = c.i + 1;
    // Only ∧ negates a class. An ASCII caret in this place is an ordinary member.
    bool negate = j < c.n && c.p[j] == LOGICAL_AND;
    if (negate) j++;
    bool closed = false;
    // A "]" in first place is a member if another one comes later in the pattern: "[]a]" holds "]"
    // and "a".
    if (j < c.n && c.p[j] == U']') {
        bool later = false;
        for (size_t k = j + 1; k < c.n && !later; k++) later = c.p[k] == U']';
        if (later) {
            if (int e = class_add(c, cls, U']', U']')) return e;
            j++;
        } else {
            j++;
            closed = true;  // "[]": an empty class
        }
    }
    while (!closed) {
        if (j >= c.n || c.p[j] == 0 || c.p[j] == CR) return 49;
        char32_t ch = c.p[j];
        if (ch == U']') {
            j++;
            break;
        }
        // A "-" makes a range only between two characters. In "[a-]" the "]" closes the class, so
        // "a" and "-" are both plain members.
        if (j + 2 < c.n && c.p[j + 1] == U'-' && c.p[j + 2] != U']' && c.p[j + 2] != 0 && c.p[j + 2] != CR) {
            if (int e = class_add(c, cls, ch, c.p[j + 2])) return e;
            j += 3;
        } else {
            if (int e = class_add(c, cls, ch, ch)) return e;
            j++;
        }
    }
    if (int e = class_finish(c, cls, negate)) return e;
    // Set only when the class is complete, so a count or "*" that follows applies to the class as
    // a whole.
    c.last = cls;
    c.i = j;
    return 0;
}

bool countable(int32_t code) {
    // Dropping the low two bits removes the run or counted form and leaves the kind of element.
    // Group starts and the end code are compared whole, as match and operand_words do as well.
    int32_t base = code & ~3;
    if (code == FP_GROUP_START || code == FP_END) return false;
    return base == FP_LITERAL || base == FP_LITERAL_NOCASE || base == FP_ANY || base == FP_CLASS ||
           base == FP_BACKREF;
}

size_t operand_words(const int32_t* pc);

// "\{m\}", "\{m,\}", "\{m,n\}" after the last element; c.i is at the "\".
int compile_count(compiler& c) {
    size_t j = c.i + 2;
    auto number = [&](int32_t* v) -> int {
        if (j >= c.n || c.p[j] < U'0' || c.p[j] > U'9') return 16;
        uint32_t x = 0;
        while (j < c.n && c.p[j] >= U'0' && c.p[j] <= U'9') {
            // Stops growing at 1000 but still consumes the digits, so a long number cannot
            // overflow and is reported as too large (11) instead of as a bad delimiter.
            if (x < 1000) x = x * 10 + uint32_t(c.p[j] - U'0');
            j++;
        }
        if (x >= 256) return 11;
        *v = int32_t(x);
        return 0;
    };
    int32_t lo, hi;
    if (int e = number(&lo)) return e;
    // One number means exactly that many: "\{3\}" gives 3 and 3, "\{3,\}" gives 3 without limit,
    // and "\{3,5\}" gives 3 and 5.
    hi = lo;
    if (j < c.n && c.p[j] == U',') {
        j++;
        if (j < c.n && c.p[j] >= U'0' && c.p[j] <= U'9') {
            if (int e = number(&hi)) return e;
        } else {
            hi = FP_NO_LIMIT;
        }
        if (j < c.n && c.p[j] == U',') return 44;
    }
    if (j + 1 >= c.n || c.p[j] != U'\\' || c.p[j + 1] != U'}') return 45;
    if (hi < lo) return 46;
    c.i = j + 2;
    int32_t* el = c.last;
    if ((*el & 3) == FP_COUNTED) {
        // a second count replaces the first
        int32_t* ops = el + 1 + operand_words(el) - 2;
        ops[0] = lo;
        ops[1] = hi;
        return 0;
    }
    if (!room(c, 2)) return 50;
    if (++c.backtracking > MAX_BACKTRACK_ELEMENTS) return 50;
    // a run becomes the counted form of its element
    int32_t base = *el == FP_ANY_RUN ? FP_ANY : (*el & ~3);
    // The element may be followed by the run that a "*" wrote, so the words behind it are moved up
    // by two. In "a*\{2\}" the pair goes between the "a" and the run. The position must be taken
    // before the code changes, because the counted form has two more operands.
    int32_t* after = el + 1 + operand_words(el);
    memmove(after + 2, after, size_t(c.out - after) * sizeof(int32_t));
    *el = base + FP_COUNTED;
    after[0] = lo;
    after[1] = hi;
    c.out += 2;
    return 0;
}

// Compiles one element starting at c.i and moves c.i past it. Returns 0 or an error number for
// regex_error_text.
int compile_regex_char(compiler& c) {
    char32_t ch = c.p[c.i];
    switch (ch) {
        case U'$':
            // "$" is special only as the last character of the pattern; anywhere else it is a
            // literal dollar sign.
            if (c.i + 1 == c.n || c.p[c.i + 1] == CR) {
                c.i++;
                return emit(c, FP_END_OF_LINE, 0);
            }
            break;
        case U'.':
            c.i++;
            return emit(c, FP_ANY, 0);
        case U'*': {
            c.i++;
            // With nothing to repeat, at the start of the pattern or right beside a group mark,
            // the star stands for itself.
            if (!c.last || *c.last == FP_GROUP_START || *c.last == FP_GROUP_END) return emit_literal(c, ch);
            if (++c.backtracking > MAX_BACKTRACK_ELEMENTS) return 50;
            // ".*" becomes a single run. The code can be replaced in place because neither form
            // has operands.
            if (*c.last == FP_ANY) {
                *c.last = FP_ANY_RUN;
                return 0;
            }
            // "*" stands for anything that follows the element
            int32_t* keep = c.last;
            int e = emit(c, FP_ANY_RUN, 0);
            // The run does not become the last element, so a count after "a*" still applies to the
            // "a".
            c.last = keep;
            return e;
        }
        case U'[': return compile_class(c);
        case U']': return 49;
        case U'\\': {
            if (c.i + 1 >= c.n || c.p[c.i + 1] == CR) return 36;
            char32_t e = c.p[c.i + 1];
            regex_compile_state& s = regex_last_compile;
            // After something that cannot be counted, "\{" falls through and is a literal brace.
            if (e == U'{' && c.last && countable(*c.last)) return compile_count(c);
            c.i += 2;
            switch (e) {
                case U'(':
                    // Nine groups, as many as the digits "\1" to "\9" can name and the matcher's
                    // arrays can hold.
                    if (s.groups_opened == 9) return 43;
                    return emit(c, FP_GROUP_START, 1, s.groups_opened++);
                case U')':
                    // A closing mark is numbered by the groups closed so far, which is right only
                    // while a single group is open. Nested groups are therefore refused: in
                    // "\(\(a\)" two are open and none closed, which gives 42.
                    if (s.groups_opened == s.groups_closed || s.groups_closed + 1 != s.groups_opened) return 42;
                    return emit(c, FP_GROUP_END, 1, s.groups_closed++);
                case U'<': return emit(c, FP_WORD_START, 0);
                case U'>': return emit(c, FP_WORD_END, 0);
                case U'N': return emit_literal(c, CR);
                default: break;
            }
            if (e >= U'1' && e <= U'9') {
                int g = int(e - U'1');
                // A reference may name only a group that is already closed, so "\1" inside the
                // first group is error 25.
                if (g >= s.groups_closed) return 25;
                return emit(c, FP_BACKREF, 1, g);
            }
            return emit_literal(c, e);
        }
        default: break;
    }
    c.i++;
    return emit_literal(c, ch);
}

// ---- the matcher ----

struct match_state {
    // The start of the searched portion, not of the whole text, so a word may begin there whatever
    // character comes before it.
    const char32_t* text_start;
    const char32_t* end;  // one past the last character that may be matched
    // Null until a group is passed. regex_search clears both arrays once for each search, not for
    // each starting place.
    const char32_t* group_start[9];
    const char32_t* group_end[9];
    // Runs on from one search to the next. Only its low 16 bits matter, as they time the interrupt
    // checks.
    uint32_t steps;
    bool cancelled;
};
// One state serves all searches, so only one may run at a time. regex_search fills it before it
// calls match.
match_state M;

bool class_has(const int32_t* ops, char32_t ch) {
    uint32_t c = uint32_t(ch);
    if (c < 256) return (ops[c >> 3] >> (c & 7)) & 1;
    int32_t k = ops[FP_CLASS_BITMAP_WORDS];
    const uint32_t* r = reinterpret_cast<const uint32_t*>(ops + FP_CLASS_BITMAP_WORDS + 1);
    // sorted, disjoint ranges: binary search for the last first ≤ c
    int32_t lo = 0, hi = k;
    // With the ranges 0x100 to 0x110 and 0x200 to 0x210, the character 0x205 ends with lo at 2, so
    // range 1 is the one whose upper end is tested.
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        if (r[2 * mid] <= c) lo = mid + 1;
        else hi = mid;
    }
    return lo > 0 && c <= r[2 * (lo - 1) + 1];
}

bool one(int32_t base, const int32_t* ops, char32_t ch) {
    switch (base) {
        case FP_LITERAL: return literal_accepts(char32_t(ops[0]), ch);
        case FP_LITERAL_NOCASE: return literal_accepts(char32_t(ops[0]), fold(ch));
        case FP_ANY: return true;
        case FP_CLASS: return class_has(ops, ch);
        default: return false;
    }
}

bool is_single(int32_t base) {
    return base == FP_LITERAL || base == FP_LITERAL_NOCASE || base == FP_ANY || base == FP_CLASS;
}

// The length of one repetition of a back reference, or −1 when it does not
// match at p.
long backref_at(int g, const char32_t* p) {
    const char32_t* s = M.group_start[g];
    const char32_t* e = M.group_end[g];
    // A group not passed yet has no text to repeat. An end before the start can be left over when
    // a later attempt has moved only the start, and it counts as no match too.
    if (!s || !e || e < s) return -1;
    long n = e - s;
    if (M.end - p < n) return -1;
    for (long k = 0; k < n; k++)
        if (p[k] != s[k]) return -1;
    return n;
}

bool interrupted() {
    // Once set, cancelled stays set for the rest of the search, so every nested match returns
    // without trying more alternatives.
    if (regex_cancel || (regex_interrupt_test && regex_interrupt_test())) M.cancelled = true;
    return M.cancelled;
}

// Returns the place just past the match, or null. Plain elements are handled in the loop, and only
// runs and counts call match again for the rest of the pattern, which is why the compiler limits
// those two.
const char32_t* match(const char32_t* p, const int32_t* pc) {
    for (;;) {
        // The interrupt test is made once in 65536 steps, since it may call out and would be
        // costly for every element.
        if ((++M.steps & 0xFFFF) == 0 && interrupted()) return nullptr;
        if (M.cancelled) return nullptr;
        int32_t code = *pc;
        if (code == FP_END) return p;
        if (code == FP_GROUP_START) {
            M.group_start[pc[1] % 9] = p;
            pc += 2;
            continue;
        }
        int32_t mod = code & 3;
        int32_t base = code == FP_ANY_RUN ? FP_ANY : code & ~3;
        if (code == FP_ANY_RUN) mod = FP_RUN;
        const int32_t* ops = pc + 1;
        // Points at the next element. For a counted one the limits are the last two operands, and
        // so they are read below as next[-2] and next[-1].
        const int32_t* next = pc + 1 + operand_words(pc);
        if (mod == 0) {
            if (is_single(base)) {
                if (p < M.end && one(base, ops, *p)) {
                    p++;
                    pc = next;
                    continue;
                }
                return nullptr;
            }
            switch (base) {
                case FP_END_OF_LINE:
                    // The end of a line is the end of the searched portion; a carriage return
                    // inside the text does not count.
                    if (p != M.end) return nullptr;
                    break;
                case FP_WORD_START:
                    if (p != M.text_start && regex_word_char(p[-1])) return nullptr;
                    break;
                case FP_WORD_END:
                    if (p != M.end && regex_word_char(*p)) return nullptr;
                    break;
                case FP_GROUP_END: M.group_end[ops[0] % 9] = p; break;
                case FP_BACKREF: {
                    long n = backref_at(ops[0] % 9, p);
                    if (n < 0) return nullptr;
                    p += n;
                    break;
                }
                default: return nullptr;
            }
            pc = next;
            continue;
        }
        if (mod == FP_RUN) {
            if (!is_single(base)) return nullptr;
            // a run that ends the pattern reaches the end of the searched text
            if (*next == FP_END && base == FP_ANY) return p < M.end ? M.end : nullptr;
            // A run takes at least one character and tries the shortest length first. "a*b" finds
            // "axb" in "axbxb" and does not match "ab".
            for (const char32_t* q = p; q < M.end && one(base, ops, *q);) {
                q++;
                if (const char32_t* r = match(q, next)) return r;
                if (M.cancelled) return nullptr;
            }
            return nullptr;
        }
        if (mod != FP_COUNTED) return nullptr;
        int32_t lo = next[-2], hi = next[-1];
        long most = 0;
        long unit = 1;
        if (base == FP_BACKREF) {
            unit = backref_at(ops[0] % 9, p);
            // When the group's text is not found here, zero repetitions are the only way on, and
            // they are allowed only if the lower limit is 0.
            if (unit < 0) return lo == 0 ? match(p, next) : nullptr;
            if (unit == 0) return match(p, next);  // an empty group repeats as often as asked
            while ((hi == FP_NO_LIMIT || most < hi) && backref_at(ops[0] % 9, p + most * unit) == unit) most++;
        } else if (is_single(base)) {
            while ((hi == FP_NO_LIMIT || most < hi) && p + most < M.end && one(base, ops, p[most])) most++;
        } else {
            return nullptr;
        }
        // as many as still let the rest match
        for (long k = most; k >= lo; k--) {
            // Longest first: "a\{1,3\}a" on "aaa" takes three, fails on the last "a", and succeeds
            // with two. If fewer than lo were found, the loop does not run and the match fails.
            if (const char32_t* r = match(p + k * unit, next)) return r;
            if (M.cancelled) return nullptr;
        }
        return nullptr;
    }
}

// Has to agree with what the compiler wrote, as match steps through the pattern by it. A class
// varies in length: its bitmap, the count word and two words for each range.
size_t operand_words(const int32_t* pc) {
    int32_t code = *pc;
    if (code == FP_GROUP_START) return 1;
    if (code == FP_END || code == FP_ANY_RUN) return 0;
    int32_t base = code & ~3;
    size_t k = 0;
    switch (base) {
        case FP_LITERAL: case FP_LITERAL_NOCASE: case FP_BACKREF: case FP_GROUP_END: k = 1; break;
        case FP_CLASS: k = 1 + FP_CLASS_BITMAP_WORDS + 2 * size_t(pc[1 + FP_CLASS_BITMAP_WORDS]); break;
        default: break;
    }
    return k + ((code & 3) == FP_COUNTED ? 2 : 0);
}

}  // namespace

int regex_compile(const char32_t* pattern, size_t n, int32_t* buffer, int32_t* end, bool ignore_case, bool regex,
                  bool whole_word) {
    regex_last_compile = {0, 0, false};
    // An empty pattern means the last one again: the codes still in the buffer are kept, and error
    // 41 says that there are none.
    if (n == 0 || pattern[0] == CR) return buffer < end && buffer[0] != 0 ? 0 : 41;
    compiler c = {pattern, n, 0, buffer, end, nullptr, ignore_case, 0};
    if (regex && pattern[0] == LOGICAL_AND) {
        regex_last_compile.anchored = true;
        c.i = 1;
    }
    if (whole_word) {
        if (int e = emit(c, FP_WORD_START, 0)) return e;
        c.last = nullptr;  // "*" right after it is a literal star
    }
    while (c.i < c.n) {
        int e;
        // Without regular expressions every character is a literal, while a regular expression
        // ends at the first carriage return.
        if (!regex) {
            e = emit_literal(c, pattern[c.i++]);
        } else {
            if (pattern[c.i] == CR) break;
            e = compile_regex_char(c);
        }
        if (e) {
            // A zero first word marks the buffer as holding no pattern, which regex_search answers
            // with -1 and an empty pattern with error 41.
            if (buffer < end) buffer[0] = 0;
            return e;
        }
    }
    if (!room(c, whole_word ? 2 : 1)) {
        buffer[0] = 0;
        return 50;
    }
    if (whole_word) *c.out++ = FP_WORD_END;
    *c.out++ = FP_END;
    if (regex_last_compile.groups_opened != regex_last_compile.groups_closed) {
        buffer[0] = 0;
        return 42;
    }
    return 0;
}

// Reports the character a match must begin with, so that the search can skip other places. A
// counted literal has a different code and gives 0, which is needed because it may occur zero
// times.
int32_t regex_first_literal(const int32_t* pattern, char32_t* c) {
    if (pattern[0] == FP_LITERAL || pattern[0] == FP_LITERAL_NOCASE) {
        *c = char32_t(pattern[1]);
        return pattern[0];
    }
    return 0;
}

// The result counts from the beginning of text, not from start. It is -1 when nothing matches and
// -2 when the search was cancelled; match_length is written only on success.
long regex_search(const int32_t* pattern, bool anchored, const char32_t* text, size_t n, size_t* match_length,
                  bool first, size_t start, size_t count) {
    if (count == REGEX_WHOLE_TEXT) {
        start = 0;
        count = n;
    }
    if (start > n) return -1;
    // Compared by subtraction, after start is known to be within n, so a huge count cannot
    // overflow.
    if (count > n - start) count = n - start;
    M.text_start = text + start;
    M.end = text + start + count;
    M.cancelled = false;
    memset(M.group_start, 0, sizeof M.group_start);
    memset(M.group_end, 0, sizeof M.group_end);
    if (!pattern || pattern[0] == 0 || count == 0) return -1;
    const char32_t* base = text + start;
    if (anchored) {
        const char32_t* r = match(base, pattern);
        // Clears the request before reporting it, so that the next search is not cancelled as
        // well.
        if (M.cancelled) return regex_cancel = 0, -2;
        if (!r) return -1;
        *match_length = size_t(r - base);
        return long(start);
    }
    char32_t lit = 0;
    int32_t lit_code = regex_first_literal(pattern, &lit);
    // ∧ and ^ take each other, a letter without case both of its cases
    char32_t alt = lit == LOGICAL_AND ? U'^' : lit == U'^' ? LOGICAL_AND : lit_code == FP_LITERAL_NOCASE && lit >= U'A' && lit <= U'Z' ? lit + 32 : lit;
    const char32_t* e = M.end;
    if (first) {
        const char32_t* p = base;
        while (p < e) {
            if (lit_code) {
                // With only one character to look for, wmemchr finds the next candidate. Two
                // possible characters need the loop below.
                if (alt == lit) {
                    static_assert(sizeof(wchar_t) == sizeof(char32_t));
                    const wchar_t* f = wmemchr(reinterpret_cast<const wchar_t*>(p), wchar_t(lit), size_t(e - p));
                    if (!f) return -1;
                    p = reinterpret_cast<const char32_t*>(f);
                } else {
                    while (p < e && *p != lit && *p != alt) p++;
                    if (p == e) return -1;
                }
            }
            const char32_t* r = match(p, pattern);
            if (M.cancelled) return regex_cancel = 0, -2;
            if (r) {
                *match_length = size_t(r - p);
                return long(p - text);
            }
            p++;
        }
        return -1;
    }
    // the rightmost start: tried from the right, the first found is it
    for (const char32_t* p = e; p-- > base;) {
        // Going leftwards, a place whose character cannot begin the pattern is skipped without
        // calling the matcher.
        if (lit_code && *p != lit && *p != alt) continue;
        const char32_t* r = match(p, pattern);
        if (M.cancelled) return regex_cancel = 0, -2;
        if (r) {
            *match_length = size_t(r - p);
            return long(p - text);
        }
    }
    return -1;
}

// The texts are static, so the caller need not free them. A code that is not listed gives "Unknown
// error", never null.
const char16_t* regex_error_text(int code) {
    switch (code) {
        case 1: return u"Not enough memory to search";
        case 11: return u"Range endpoint too large";
        case 16: return u"Bad number";
        case 25: return u"Digit out of range";
        case 36: return u"Illegal or missing delimiter";
        case 41: return u"No remembered search string";
        case 42: return u"\\( \\) imbalance";
        case 43: return u"Too many \\(";
        case 44: return u"More than 2 numbers in \\{ \\}";
        case 45: return u"} expected after \\";
        case 46: return u"1st number > 2nd in \\{ \\}";
        case 49: return u"[ ] imbalance";
        case 50: return u"Regular expression too large";
        case 99: return u"Initial path does not exist";
        default: return u"Unknown error";
    }
}

bool regex_word_char(char32_t c) {
    if ((c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return true;
    if (c >= 0x24B6 && c <= 0x24CF) return true;  // the underscored alphabet
    // Beyond the ranges above, only these characters belong to words. A letter not listed, such as
    // ã, ends a word for "\<", "\>" and whole-word searches.
    static const char32_t extra[] = U"⎕_∆⍙¯ÀÄÅÆÉÑÖØÜßàáâäåæçèéêëíîïñóôöøùúûü";
    for (const char32_t* e = extra; *e; e++)
        if (*e == c) return true;
    return false;
}
