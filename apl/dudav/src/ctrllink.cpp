// Control-structure linking: matches the keywords of each structure of a
// function (or the dfn braces of a session line) and rewrites their links
// into rings, so that run time goes straight from a keyword to the one it
// needs. Malformed structures are left unlinked; running them fails then.
#include "fnbody.h"
#include "tokens.h"

// Nesting level of the structure being matched. link_chain restarts it at 0 for each top-level
// structure, expect raises it around a nested one, and it is written into the byte three before
// each matched keyword, where kw_depth reads it at run time to find the structure's record.
unsigned ctl_depth = 0;

namespace {

constexpr int C_NESTED = 43, C_END = 44, C_BAD = 45;

uint8_t* B;          // positions count from here
bool failed;         // a structure did not match: unwinding clears links

// A keyword's code is at B[p] and its link in the two bytes before it, high byte first: bytes 1
// and 44 give 1 × 256 + 44 = 300. A link of 0 ends the chain.
unsigned link_of(uint64_t p) { return unsigned(B[p - 2]) << 8 | B[p - 1]; }
void set_link(uint64_t p, uint64_t v) {
    B[p - 2] = uint8_t(v >> 8);
    B[p - 1] = uint8_t(v);
}
// Position 0 reads as KW_NONE, so classify can treat the end of the chain as one more keyword.
unsigned code_of(uint64_t p) { return p ? B[p] : KW_NONE; }

bool nested(unsigned k) {
    switch (k) {
    case KW_IF: case KW_WHILE: case KW_REPEAT: case KW_FOR: case KW_SELECT: case KW_GOTO: case KW_RETURN:
    case KW_CONTINUE: case KW_LEAVE: case KW_DFN_OPEN_BRACE: case KW_TRAP: case KW_HOLD: case KW_WITH: case KW_DISPOSABLE:
        return true;
    default: return false;
    }
}

// What may end a loop after :Until (or its last clause).
bool until_follower(unsigned k) {
    switch (k) {
    case KW_NONE: case KW_IF: case KW_ELSEIF: case KW_ELSE: case KW_ENDIF: case KW_WHILE: case KW_ENDWHILE:
    case KW_REPEAT: case KW_UNTIL: case KW_ENDREPEAT: case KW_FOR: case KW_ENDFOR: case KW_SELECT: case KW_CASE:
    case KW_CASELIST: case KW_ENDSELECT: case KW_END: case KW_GOTO: case KW_RETURN: case KW_CONTINUE: case KW_LEAVE:
    case KW_DFN_OPEN_BRACE: case KW_TRAP: case KW_ENDTRAP: case KW_HOLD: case KW_ENDHOLD: case KW_WITH: case KW_ENDWITH:
    case KW_DEL: case KW_DISPOSABLE:
        return true;
    default: return false;
    }
}

// Gives the class with which dispatch starts a structure, at top level and, through expect, for a
// nested one. A keyword that can only continue or end a structure, such as :EndIf, gets C_BAD.
int row0(unsigned k) {
    switch (k) {
    case KW_IF: return 2;
    case KW_WHILE: return 8;
    case KW_REPEAT: return 11;
    case KW_FOR: return 15;
    case KW_SELECT: return 17;
    case KW_TRAP: return 21;
    case KW_HOLD: return 25;
    case KW_DFN_OPEN_BRACE: return 27;
    case KW_WITH: return 29;
    case KW_CLASS: return 30;
    case KW_INTERFACE: return 31;
    case KW_NAMESPACE: return 32;
    case KW_PROPERTY: return 33;
    case KW_UNPRODUCED_OPEN: return 34;
    case KW_DEL: return 35;
    case KW_SECTION: return 36;
    case KW_DISPOSABLE: return 37;
    case KW_GOTO: return 38;
    case KW_RETURN: return 39;
    case KW_CONTINUE: return 40;
    case KW_LEAVE: return 41;
    case KW_ACCESS: case KW_IMPLEMENTS: case KW_REQUIRE: case KW_UNNAMED_46: case KW_PRAGMA: case KW_SIGNATURE:
    case KW_ATTRIBUTE: case KW_FIELD: case KW_INCLUDE: case KW_USING:
        return 42;
    default: return C_BAD;
    }
}

// The continuation table: the class of keyword k in state row.
int classify(int row, unsigned k) {
    auto ends = [k](unsigned a) { return k == a || k == KW_END; };
    auto rest = [k]() { return nested(k) ? C_NESTED : C_BAD; };
    // A result below C_NESTED is the next state. :If, :ElseIf, clause end, :Else, :EndIf goes
    // through 2, 5, 6 and 7 to C_END. The separate rows 3 and 4 keep :AndIf and :OrIf from being
    // mixed in one condition.
    switch (row) {
    case 0: return row0(k);
    case 1: return k == KW_DFN_OPEN_BRACE ? 27 : C_BAD;
    case 2: case 6:
        if (k == KW_ANDIF) return 3;
        if (k == KW_ORIF) return 4;
        if (k == KW_ELSEIF) return 5;
        if (k == KW_ELSE) return 7;
        return ends(KW_ENDIF) ? C_END : rest();
    case 3:
        if (k == KW_ANDIF) return 3;
        if (k == KW_ELSEIF) return 5;
        if (k == KW_ELSE) return 7;
        return ends(KW_ENDIF) ? C_END : rest();
    case 4:
        if (k == KW_ORIF) return 4;
        if (k == KW_ELSEIF) return 5;
        if (k == KW_ELSE) return 7;
        return ends(KW_ENDIF) ? C_END : rest();
    case 5: return k == KW_CLAUSE_END ? 6 : k == KW_DFN_OPEN_BRACE ? C_NESTED : C_BAD;
    case 7: return ends(KW_ENDIF) ? C_END : rest();
    case 8:
        if (k == KW_ANDIF) return 9;
        if (k == KW_ORIF) return 10;
        if (k == KW_UNTIL) return 12;
        return ends(KW_ENDWHILE) ? C_END : rest();
    case 9:
        if (k == KW_ANDIF) return 9;
        if (k == KW_UNTIL) return 12;
        return ends(KW_ENDWHILE) ? C_END : rest();
    case 10:
        if (k == KW_ORIF) return 10;
        if (k == KW_UNTIL) return 12;
        return ends(KW_ENDWHILE) ? C_END : rest();
    case 11:
        if (k == KW_UNTIL) return 12;
        return ends(KW_ENDREPEAT) ? C_END : rest();
    case 12:
        if (k == KW_ANDIF) return 13;
        if (k == KW_ORIF) return 14;
        return until_follower(k) ? C_END : C_BAD;
    case 13: return k == KW_ANDIF ? 13 : until_follower(k) ? C_END : C_BAD;
    case 14: return k == KW_ORIF ? 14 : until_follower(k) ? C_END : C_BAD;
    case 15: return k == KW_IN || k == KW_INEACH ? 16 : C_BAD;
    case 16: return ends(KW_ENDFOR) ? C_END : rest();
    case 17:
        if (k == KW_CASE || k == KW_CASELIST) return 18;
        if (k == KW_ELSE) return 20;
        if (ends(KW_ENDSELECT)) return C_END;
        return k == KW_DFN_OPEN_BRACE ? C_NESTED : C_BAD;
    case 18: return k == KW_CLAUSE_END ? 19 : k == KW_DFN_OPEN_BRACE ? C_NESTED : C_BAD;
    case 19:
        if (k == KW_CASE || k == KW_CASELIST) return 18;
        if (k == KW_ELSE) return 20;
        return ends(KW_ENDSELECT) ? C_END : rest();
    case 20: return ends(KW_ENDSELECT) ? C_END : rest();
    case 21: case 23:
        if (k == KW_CASE || k == KW_CASELIST) return 22;
        if (k == KW_ELSE) return 24;
        return ends(KW_ENDTRAP) ? C_END : rest();
    case 22: return k == KW_CLAUSE_END ? 23 : k == KW_DFN_OPEN_BRACE ? C_NESTED : C_BAD;
    case 24: return ends(KW_ENDTRAP) ? C_END : rest();
    case 25:
        if (k == KW_ELSE) return 26;
        return ends(KW_ENDHOLD) ? C_END : rest();
    case 26: return ends(KW_ENDHOLD) ? C_END : rest();
    case 27: case 28:
        if (k == KW_DFN_CLOSE || k == KW_DFN_CLOSE_MONADIC_OP || k == KW_DFN_CLOSE_DYADIC_OP) return C_END;
        if (k == KW_GUARD || k == KW_DFN_DIAMOND || k == KW_DEFAULT_ALPHA || k == KW_ERROR_GUARD || k == KW_DFN_LINE_OPEN)
            return 28;
        return rest();
    case 29: return ends(KW_ENDWITH) ? C_END : rest();
    case 30:
        if (k == KW_ENDCLASS) return C_END;
        switch (k) {
        case KW_DFN_OPEN_BRACE: case KW_ACCESS: case KW_REQUIRE: case KW_PRAGMA: case KW_ATTRIBUTE: case KW_CLASS:
        case KW_INTERFACE: case KW_NAMESPACE: case KW_PROPERTY: case KW_UNPRODUCED_OPEN: case KW_FIELD: case KW_DEL:
        case KW_INCLUDE: case KW_USING: case KW_SECTION:
            return C_NESTED;
        default: return C_BAD;
        }
    case 31:
        if (k == KW_ENDINTERFACE) return C_END;
        switch (k) {
        case KW_ACCESS: case KW_PRAGMA: case KW_ATTRIBUTE: case KW_PROPERTY: case KW_FIELD: case KW_DEL: case KW_USING:
            return C_NESTED;
        default: return C_BAD;
        }
    case 32:
        if (k == KW_ENDNAMESPACE) return C_END;
        switch (k) {
        case KW_DFN_OPEN_BRACE: case KW_PRAGMA: case KW_CLASS: case KW_INTERFACE: case KW_NAMESPACE: case KW_DEL: case KW_USING:
        case KW_SECTION:
            return C_NESTED;
        default: return C_BAD;
        }
    case 33:
        if (k == KW_ENDPROPERTY) return C_END;
        return k == KW_ACCESS || k == KW_IMPLEMENTS || k == KW_DEL || k == KW_USING ? C_NESTED : C_BAD;
    case 34:
        if (k == KW_UNPRODUCED_CLOSE) return C_END;
        return k == KW_ACCESS || k == KW_DEL || k == KW_USING ? C_NESTED : C_BAD;
    case 35:
        // Tested before the nested keywords: a second KW_DEL closes the first, so these do not
        // nest.
        if (k == KW_DEL) return C_END;
        switch (k) {
        case KW_ACCESS: case KW_IMPLEMENTS: case KW_PRAGMA: case KW_SIGNATURE: case KW_ATTRIBUTE: case KW_USING:
        case KW_SECTION:
            return C_NESTED;
        default: return rest();
        }
    // Lets through everything but the end of the chain; a keyword that cannot start a structure is
    // then turned down by row0, and dispatch gets C_BAD for it.
    case 36: return k == KW_ENDSECTION ? C_END : k == KW_NONE ? C_BAD : C_NESTED;
    case 37: return ends(KW_ENDDISPOSABLE) ? C_END : rest();
    default: return C_BAD;
    }
}

// Clears the links of the rest of the chain from p on.
void clear_from(uint64_t p) {
    while (p) {
        uint64_t n = link_of(p);
        set_link(p, 0);
        if (n <= p) break;  // the unlinked rest of a chain only leads forward
        p = n;
    }
}

// For a class that opens a structure the result is the keyword after it, which is 0 at the end of
// the chain, so callers must test failed to see a mismatch. For a continuation class it is the
// keyword that ends the structure, passed up from expect. loop is where :Continue and :Leave will
// link.
uint64_t dispatch(int cls, uint64_t k, uint64_t encl, uint64_t loop);

// Matches a structure from keyword cur in state row; returns the keyword
// that ends it (the :Until rows: the clause itself), 0 on a mismatch.
uint64_t expect(int row, uint64_t cur, uint64_t encl, uint64_t loop) {
    B[cur - 3] = uint8_t(ctl_depth);
    uint64_t k = link_of(cur);
    for (;;) {
        int c = classify(row, code_of(k));
        if (c == C_NESTED) {
            // The nested structure is closed into its own ring and cut out of this one. With :If
            // 10, :While 20, :EndWhile 30, :EndIf 40, dispatch returns 40, 20 and 30 link to each
            // other, and 10 now links to 40.
            ctl_depth++;
            uint64_t after = dispatch(row0(code_of(k)), k, cur, loop);
            ctl_depth--;
            if (failed) {
                set_link(cur, 0);
                return 0;
            }
            set_link(cur, after);
            k = after;
            continue;
        }
        // After an :Until clause, k already belongs to the code outside the loop, so the clause in
        // hand is reported as the end and k is left for the caller.
        if (c == C_END) return row >= 12 && row <= 14 ? cur : k;
        if (c == C_BAD) {
            clear_from(cur);
            failed = true;
            return 0;
        }
        uint64_t r = dispatch(c, k, encl, loop);
        if (failed) set_link(cur, 0);
        return r;
    }
}

// Moves each clause-end marker in front of the clause keyword it ends.
void move_clause_markers(uint64_t opener, unsigned a, unsigned b) {
    // Needs a closed ring. :If 10, :ElseIf 20, marker 30, :EndIf 40 arrive in the order 10, 20,
    // 30, 40 and leave as 10, 30, 20, 40. A failed condition then links to the marker of the next
    // clause, and the marker to its clause keyword, which are the pairs the action table has
    // entries for.
    uint64_t prev = opener, k = link_of(opener);
    for (unsigned guard = 0; k && k != opener && guard < 65536; guard++) {
        uint64_t m = link_of(k);
        if ((B[k] == a || B[k] == b) && m && B[m] == KW_CLAUSE_END) {
            uint64_t after = link_of(m);
            set_link(prev, m);
            set_link(m, k);
            set_link(k, after);
            prev = k;
            k = after;
        } else {
            prev = k;
            k = m;
        }
    }
}

// Matches one structure from its opener p and links its last keyword back to p. The link of that
// last keyword is read first, since it is the way on to what follows the structure.
uint64_t close_ring(int row, uint64_t p, uint64_t loop) {
    uint64_t end = expect(row, p, p, loop);
    if (failed || !end) {
        if (!failed) {
            clear_from(p);
            failed = true;
        }
        set_link(p, 0);
        return 0;
    }
    B[end - 3] = uint8_t(ctl_depth);
    uint64_t after = link_of(end);
    set_link(end, p);
    return after;
}

uint64_t dispatch(int cls, uint64_t k, uint64_t encl, uint64_t loop) {
    switch (cls) {
    case 2: case 17: case 21: {
        uint64_t after = close_ring(cls, k, loop);
        if (!failed) {
            if (cls == 2) move_clause_markers(k, KW_ELSEIF, KW_ELSEIF);
            else move_clause_markers(k, KW_CASE, KW_CASELIST);
        }
        return after;
    }
    // These two are loops themselves, so k replaces loop for everything inside; the case below
    // hands the outer loop on.
    case 8: case 11: return close_ring(cls, k, k);
    case 25: case 27: case 29: case 30: case 31: case 32: case 33: case 34: case 35: case 36: case 37:
        return close_ring(cls, k, loop);
    case 15: {
        B[k - 3] = uint8_t(ctl_depth);
        uint64_t in = link_of(k);
        if (classify(15, code_of(in)) != 16) {
            clear_from(k);
            failed = true;
            return 0;
        }
        uint64_t end = expect(16, in, k, in);
        if (failed) {
            set_link(k, 0);
            return 0;
        }
        B[end - 3] = uint8_t(ctl_depth);
        uint64_t after = link_of(end);
        // This ring runs the other way: with :For 10, :In 20, :EndFor 30 the links are 10 to 30,
        // 30 to 20 and 20 to 10. :For reaches the end directly when there is no item, and the end
        // reaches :In for the next one.
        set_link(k, end);
        set_link(in, k);
        set_link(end, in);
        return after;
    }
    // A keyword that stands alone becomes a ring of one. The self-link is what gives KW_GOTO and
    // KW_RETURN their entry in the action table; a link of 0 would be refused.
    case 38: case 39: case 42: {
        B[k - 3] = uint8_t(ctl_depth);
        uint64_t after = link_of(k);
        set_link(k, k);
        return after;
    }
    // Outside a loop, loop is 0 and the keyword stays unlinked, which ctl_execute answers with a
    // syntax error.
    case 40: case 41: {
        B[k - 3] = uint8_t(ctl_depth);
        uint64_t after = link_of(k);
        set_link(k, loop);
        return after;
    }
    // After :Until the clause gets a code of its own, because a false :AndIf there goes back into
    // the loop instead of past the structure.
    case 13: if (B[k] == KW_ANDIF) B[k] = KW_LOOP_ANDIF; return expect(cls, k, encl, loop);
    case 14: if (B[k] == KW_ORIF) B[k] = KW_LOOP_ORIF; return expect(cls, k, encl, loop);
    case C_BAD:
        clear_from(k);
        failed = true;
        return 0;
    default: return expect(cls, k, encl, loop);
    }
}

// Each round takes one top-level structure and goes on from the keyword after it. A mismatch stops
// the walk; structures closed earlier keep their rings.
void link_chain(uint8_t* base, uint64_t first, int row) {
    B = base;
    failed = false;
    uint64_t k = first;
    while (k) {
        ctl_depth = 0;
        k = dispatch(classify(row, code_of(k)), k, 0, 0);
        if (failed) break;
    }
    ctl_depth = 0;
}

}  // namespace

void ctl_link_function(uint8_t* base, uint64_t first) { link_chain(base, first, 0); }
// Row 1 accepts nothing but a dfn brace at top level.
void ctl_link_line(uint8_t* base, uint64_t first) { link_chain(base, first, 1); }

// The chain of a line arrives last keyword first, so its links are turned round in place before
// the normal linking: 30, 20, 10 becomes 10, 20, 30, and next ends as 10. The header holds the
// starting position low byte first, unlike the links.
void ctl_link_line_reversed(pocket* stream) {
    uint8_t* base = reinterpret_cast<uint8_t*>(stream);
    uint8_t* h = static_cast<uint8_t*>(pocket_data(stream));
    uint64_t p = uint64_t(h[LH_LAST_KEYWORD]) | uint64_t(h[LH_LAST_KEYWORD + 1]) << 8;
    uint64_t next = 0;
    while (p) {
        uint64_t prev = uint64_t(base[p - 2]) << 8 | base[p - 1];
        base[p - 2] = uint8_t(next >> 8);
        base[p - 1] = uint8_t(next);
        next = p;
        // A backward chain must fall at each step; a link that does not ends the walk, so a cycle
        // cannot hold it.
        if (prev >= p) break;
        p = prev;
    }
    ctl_link_line(base, next);
}
