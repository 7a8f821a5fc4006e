// The passes run over a unit's compiled words before its line table is
// written: unreachable words, needless jumps, values, linked jumps.
#pragma once
#include <cstdint>

// What the value passes may ask of the function's constants.
struct bc_constant_source {
    // Constant k of the name list as an integer scalar (Boolean or integer
    // type); false for any other constant.
    bool (*int_value)(unsigned k, int32_t& v);
    // The index of a constant that is exactly what an integer scalar step
    // answering v makes (same value, same type), or -1.
    int (*find_int)(int32_t v);
    // Whether the return reads name k (a result name); none given: every
    // name counts as read there.
    bool (*read_at_return)(unsigned k) = nullptr;
};

// Every pass in its order over a unit's words: reachability, jump tidying,
// then (given constants, for a traditional function whose locals live in
// their names) value forwarding, dead assignments and dead values, then jump
// linking. A dfn's words (no line table: lines 0) take the transfer passes;
// its tail calls count as jumps to the word they name.
void bc_run_passes(uint32_t* code, unsigned& n, unsigned header, uint32_t* line_code, unsigned lines,
                   const bc_constant_source* constants);
// The same for a dfn's words (four header words).
void bc_dfn_passes(uint32_t* code, unsigned& n);
