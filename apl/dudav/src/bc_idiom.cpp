// The decision, shared by both compilers, of whether and how compiled code
// applies a marked phrase by its routine where the walk would take it.
#include "bc_idiom.h"
#include "idiom.h"

bool bc_idiom_compiled(unsigned i, bool direct) {
    if (i >= IDIOM_COUNT) return false;
    const idiom_record& r = idiom_record_get(i);
    if (!r.handler || !r.pattern[0]) return false;
    if (r.kind == IDIOM_DERIVED) {
        // ,/ ⊢/ (⊃∘⍴)¨ {0}¨ …; not the assignments
        const char16_t* p = r.pattern;
        while (p[1]) p++;
        return *p != u'←';
    }
    // {} gives no result: the walk's own context reports that
    if (r.kind == IDIOM_DIRECT) return r.handler != idiom_sink;
    return r.kind == IDIOM_PHRASE && i != 3 && r.handler != idiom_euler;
}

bool bc_idiom_function_value(unsigned i) {
    if (i >= IDIOM_COUNT) return false;
    const idiom_record& r = idiom_record_get(i);
    if (!r.handler || !r.pattern[0] || (r.kind != IDIOM_DIRECT && r.kind != IDIOM_DERIVED)) return false;
    const char16_t* p = r.pattern;
    while (p[1]) p++;
    return *p != u'←';
}

bool bc_idiom_takes_left(unsigned i) { return i == 1 || i == 2; }

// The walk takes a phrase only where nothing on its left changes what it
// means: a monadic phrase has on its left the start, an arrow, a
// parenthesis or a function (which then applies to its value);
// B/⍳X has a value there (a function there makes / its operator). Where the
// walk declines, the tokens are read as written: as an operator's right
// operand, and f/⍳N.
bc_idiom_use bc_idiom_place(unsigned i, const bc_idiom_left& left, bool direct) {
    if (!bc_idiom_compiled(i, direct)) return BC_IDIOM_REFUSED;
    bool takes_left = bc_idiom_takes_left(i);
    if (!left.none && (left.dyadic_operator || (takes_left && (left.function || left.monadic_operator))))
        return idiom_record_get(i).kind == IDIOM_DIRECT ? BC_IDIOM_REFUSED : BC_IDIOM_WALK;
    int kind = idiom_record_get(i).kind;
    // a derived phrase or a small dfn takes a value on its left as its left argument
    bool with_left = kind != IDIOM_PHRASE && !left.none && left.value;
    if (takes_left) return !left.none && left.value ? BC_IDIOM_DYADIC : BC_IDIOM_REFUSED;
    if (with_left) return BC_IDIOM_DYADIC;
    if (left.none || left.arrow || left.open || (left.function && !left.after_dyadic_operator))
        return BC_IDIOM_MONADIC;
    return BC_IDIOM_REFUSED;
}

bool bc_idiom_fails_left(unsigned i) { return i == 21 || i == 23 || i == 26 || i == 28; }
