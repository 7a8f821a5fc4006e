// Control-structure linking: matches the keywords of each structure of a
// function (or the dfn braces of a session line) and rewrites their links
// into rings, so that run time goes straight from a keyword to the one it
// needs. Malformed structures are left unlinked; running them fails then.
#include "fnbody.h"
#include "tokens.h"

unsigned ctl_depth = 0;

namespace {

// Keyword codes the linker classifies (the tokeniser's codes).
enum : unsigned {
    K_IF = 0, K_ANDIF = 1, K_ORIF = 2, K_ELSEIF = 3, K_ELSE = 4, K_ENDIF = 5, K_WHILE = 6, K_ENDWHILE = 7,
    K_REPEAT = 8, K_UNTIL = 9, K_ENDREPEAT = 10, K_FOR = 11, K_IN = 12, K_ENDFOR = 13, K_SELECT = 14,
    K_CASE = 15, K_CASELIST = 16, K_CLAUSE_END = 17, K_ENDSELECT = 18, K_END = 19, K_NONE = 20,
    K_UNTIL_ANDIF = 21, K_UNTIL_ORIF = 22, K_GOTO = 23, K_RETURN = 24, K_CONTINUE = 25, K_LEAVE = 26,
    K_OPEN = 27, K_GUARD = 28, K_DIAMOND = 29, K_CLOSE = 30, K_CLOSE_MOP = 31, K_CLOSE_DOP = 32,
    K_ALPHA_DEFAULT = 33, K_ERROR_GUARD = 34, K_LINE_OPEN = 35, K_TRAP = 36, K_ENDTRAP = 37, K_HOLD = 38,
    K_ENDHOLD = 39, K_WITH = 40, K_ENDWITH = 41, K_INEACH = 42, K_ACCESS = 43, K_IMPLEMENTS = 44,
    K_REQUIRE = 45, K_46 = 46, K_PRAGMA = 47, K_SIGNATURE = 48, K_ATTRIBUTE = 49, K_CLASS = 50,
    K_ENDCLASS = 51, K_INTERFACE = 52, K_ENDINTERFACE = 53, K_NAMESPACE = 54, K_ENDNAMESPACE = 55,
    K_PROPERTY = 56, K_ENDPROPERTY = 57, K_58 = 58, K_59 = 59, K_FIELD = 60, K_DEL = 61, K_INCLUDE = 62,
    K_USING = 63, K_SECTION = 64, K_ENDSECTION = 65, K_DISPOSABLE = 66, K_ENDDISPOSABLE = 67,
};
constexpr int C_NESTED = 43, C_END = 44, C_BAD = 45;

uint8_t* B;          // positions count from here
bool failed;         // a structure did not match: unwinding clears links

unsigned link_of(uint64_t p) { return unsigned(B[p - 2]) << 8 | B[p - 1]; }
void set_link(uint64_t p, uint64_t v) {
    B[p - 2] = uint8_t(v >> 8);
    B[p - 1] = uint8_t(v);
}
unsigned code_of(uint64_t p) { return p ? B[p] : K_NONE; }

bool nested(unsigned k) {
    switch (k) {
    case K_IF: case K_WHILE: case K_REPEAT: case K_FOR: case K_SELECT: case K_GOTO: case K_RETURN:
    case K_CONTINUE: case K_LEAVE: case K_OPEN: case K_TRAP: case K_HOLD: case K_WITH: case K_DISPOSABLE:
        return true;
    default: return false;
    }
}

// What may end a loop after :Until (or its last clause).
bool until_follower(unsigned k) {
    switch (k) {
    case K_NONE: case K_IF: case K_ELSEIF: case K_ELSE: case K_ENDIF: case K_WHILE: case K_ENDWHILE:
    case K_REPEAT: case K_UNTIL: case K_ENDREPEAT: case K_FOR: case K_ENDFOR: case K_SELECT: case K_CASE:
    case K_CASELIST: case K_ENDSELECT: case K_END: case K_GOTO: case K_RETURN: case K_CONTINUE: case K_LEAVE:
    case K_OPEN: case K_TRAP: case K_ENDTRAP: case K_HOLD: case K_ENDHOLD: case K_WITH: case K_ENDWITH:
    case K_DEL: case K_DISPOSABLE:
        return true;
    default: return false;
    }
}

int row0(unsigned k) {
    switch (k) {
    case K_IF: return 2;
    case K_WHILE: return 8;
    case K_REPEAT: return 11;
    case K_FOR: return 15;
    case K_SELECT: return 17;
    case K_TRAP: return 21;
    case K_HOLD: return 25;
    case K_OPEN: return 27;
    case K_WITH: return 29;
    case K_CLASS: return 30;
    case K_INTERFACE: return 31;
    case K_NAMESPACE: return 32;
    case K_PROPERTY: return 33;
    case K_58: return 34;
    case K_DEL: return 35;
    case K_SECTION: return 36;
    case K_DISPOSABLE: return 37;
    case K_GOTO: return 38;
    case K_RETURN: return 39;
    case K_CONTINUE: return 40;
    case K_LEAVE: return 41;
    case K_ACCESS: case K_IMPLEMENTS: case K_REQUIRE: case K_46: case K_PRAGMA: case K_SIGNATURE:
    case K_ATTRIBUTE: case K_FIELD: case K_INCLUDE: case K_USING:
        return 42;
    default: return C_BAD;
    }
}

// The continuation table: the class of keyword k in state row.
int classify(int row, unsigned k) {
    auto ends = [k](unsigned a) { return k == a || k == K_END; };
    auto rest = [k]() { return nested(k) ? C_NESTED : C_BAD; };
    switch (row) {
    case 0: return row0(k);
    case 1: return k == K_OPEN ? 27 : C_BAD;
    case 2: case 6:
        if (k == K_ANDIF) return 3;
        if (k == K_ORIF) return 4;
        if (k == K_ELSEIF) return 5;
        if (k == K_ELSE) return 7;
        return ends(K_ENDIF) ? C_END : rest();
    case 3:
        if (k == K_ANDIF) return 3;
        if (k == K_ELSEIF) return 5;
        if (k == K_ELSE) return 7;
        return ends(K_ENDIF) ? C_END : rest();
    case 4:
        if (k == K_ORIF) return 4;
        if (k == K_ELSEIF) return 5;
        if (k == K_ELSE) return 7;
        return ends(K_ENDIF) ? C_END : rest();
    case 5: return k == K_CLAUSE_END ? 6 : k == K_OPEN ? C_NESTED : C_BAD;
    case 7: return ends(K_ENDIF) ? C_END : rest();
    case 8:
        if (k == K_ANDIF) return 9;
        if (k == K_ORIF) return 10;
        if (k == K_UNTIL) return 12;
        return ends(K_ENDWHILE) ? C_END : rest();
    case 9:
        if (k == K_ANDIF) return 9;
        if (k == K_UNTIL) return 12;
        return ends(K_ENDWHILE) ? C_END : rest();
    case 10:
        if (k == K_ORIF) return 10;
        if (k == K_UNTIL) return 12;
        return ends(K_ENDWHILE) ? C_END : rest();
    case 11:
        if (k == K_UNTIL) return 12;
        return ends(K_ENDREPEAT) ? C_END : rest();
    case 12:
        if (k == K_ANDIF) return 13;
        if (k == K_ORIF) return 14;
        return until_follower(k) ? C_END : C_BAD;
    case 13: return k == K_ANDIF ? 13 : until_follower(k) ? C_END : C_BAD;
    case 14: return k == K_ORIF ? 14 : until_follower(k) ? C_END : C_BAD;
    case 15: return k == K_IN || k == K_INEACH ? 16 : C_BAD;
    case 16: return ends(K_ENDFOR) ? C_END : rest();
    case 17:
        if (k == K_CASE || k == K_CASELIST) return 18;
        if (k == K_ELSE) return 20;
        if (ends(K_ENDSELECT)) return C_END;
        return k == K_OPEN ? C_NESTED : C_BAD;
    case 18: return k == K_CLAUSE_END ? 19 : k == K_OPEN ? C_NESTED : C_BAD;
    case 19:
        if (k == K_CASE || k == K_CASELIST) return 18;
        if (k == K_ELSE) return 20;
        return ends(K_ENDSELECT) ? C_END : rest();
    case 20: return ends(K_ENDSELECT) ? C_END : rest();
    case 21: case 23:
        if (k == K_CASE || k == K_CASELIST) return 22;
        if (k == K_ELSE) return 24;
        return ends(K_ENDTRAP) ? C_END : rest();
    case 22: return k == K_CLAUSE_END ? 23 : k == K_OPEN ? C_NESTED : C_BAD;
    case 24: return ends(K_ENDTRAP) ? C_END : rest();
    case 25:
        if (k == K_ELSE) return 26;
        return ends(K_ENDHOLD) ? C_END : rest();
    case 26: return ends(K_ENDHOLD) ? C_END : rest();
    case 27: case 28:
        if (k == K_CLOSE || k == K_CLOSE_MOP || k == K_CLOSE_DOP) return C_END;
        if (k == K_GUARD || k == K_DIAMOND || k == K_ALPHA_DEFAULT || k == K_ERROR_GUARD || k == K_LINE_OPEN)
            return 28;
        return rest();
    case 29: return ends(K_ENDWITH) ? C_END : rest();
    case 30:
        if (k == K_ENDCLASS) return C_END;
        switch (k) {
        case K_OPEN: case K_ACCESS: case K_REQUIRE: case K_PRAGMA: case K_ATTRIBUTE: case K_CLASS:
        case K_INTERFACE: case K_NAMESPACE: case K_PROPERTY: case K_58: case K_FIELD: case K_DEL:
        case K_INCLUDE: case K_USING: case K_SECTION:
            return C_NESTED;
        default: return C_BAD;
        }
    case 31:
        if (k == K_ENDINTERFACE) return C_END;
        switch (k) {
        case K_ACCESS: case K_PRAGMA: case K_ATTRIBUTE: case K_PROPERTY: case K_FIELD: case K_DEL: case K_USING:
            return C_NESTED;
        default: return C_BAD;
        }
    case 32:
        if (k == K_ENDNAMESPACE) return C_END;
        switch (k) {
        case K_OPEN: case K_PRAGMA: case K_CLASS: case K_INTERFACE: case K_NAMESPACE: case K_DEL: case K_USING:
        case K_SECTION:
            return C_NESTED;
        default: return C_BAD;
        }
    case 33:
        if (k == K_ENDPROPERTY) return C_END;
        return k == K_ACCESS || k == K_IMPLEMENTS || k == K_DEL || k == K_USING ? C_NESTED : C_BAD;
    case 34:
        if (k == K_59) return C_END;
        return k == K_ACCESS || k == K_DEL || k == K_USING ? C_NESTED : C_BAD;
    case 35:
        if (k == K_DEL) return C_END;
        switch (k) {
        case K_ACCESS: case K_IMPLEMENTS: case K_PRAGMA: case K_SIGNATURE: case K_ATTRIBUTE: case K_USING:
        case K_SECTION:
            return C_NESTED;
        default: return rest();
        }
    case 36: return k == K_ENDSECTION ? C_END : k == K_NONE ? C_BAD : C_NESTED;
    case 37: return ends(K_ENDDISPOSABLE) ? C_END : rest();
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

uint64_t dispatch(int cls, uint64_t k, uint64_t encl, uint64_t loop);

// Matches a structure from keyword cur in state row; returns the keyword
// that ends it (the :Until rows: the clause itself), 0 on a mismatch.
uint64_t expect(int row, uint64_t cur, uint64_t encl, uint64_t loop) {
    B[cur - 3] = uint8_t(ctl_depth);
    uint64_t k = link_of(cur);
    for (;;) {
        int c = classify(row, code_of(k));
        if (c == C_NESTED) {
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
    uint64_t prev = opener, k = link_of(opener);
    for (unsigned guard = 0; k && k != opener && guard < 65536; guard++) {
        uint64_t m = link_of(k);
        if ((B[k] == a || B[k] == b) && m && B[m] == K_CLAUSE_END) {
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
            if (cls == 2) move_clause_markers(k, K_ELSEIF, K_ELSEIF);
            else move_clause_markers(k, K_CASE, K_CASELIST);
        }
        return after;
    }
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
        set_link(k, end);
        set_link(in, k);
        set_link(end, in);
        return after;
    }
    case 38: case 39: case 42: {
        B[k - 3] = uint8_t(ctl_depth);
        uint64_t after = link_of(k);
        set_link(k, k);
        return after;
    }
    case 40: case 41: {
        B[k - 3] = uint8_t(ctl_depth);
        uint64_t after = link_of(k);
        set_link(k, loop);
        return after;
    }
    case 13: if (B[k] == K_ANDIF) B[k] = K_UNTIL_ANDIF; return expect(cls, k, encl, loop);
    case 14: if (B[k] == K_ORIF) B[k] = K_UNTIL_ORIF; return expect(cls, k, encl, loop);
    case C_BAD:
        clear_from(k);
        failed = true;
        return 0;
    default: return expect(cls, k, encl, loop);
    }
}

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
void ctl_link_line(uint8_t* base, uint64_t first) { link_chain(base, first, 1); }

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
        if (prev >= p) break;
        p = prev;
    }
    ctl_link_line(base, next);
}
