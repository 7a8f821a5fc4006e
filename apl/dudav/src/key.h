// The key operator's frame slots, shared by its general road (key.cpp) and
// the roads of the operands it recognises (key_forms.cpp).
#pragma once
#include "pocket.h"

// Reference slots of the key frame: the derived function, the unique keys,
// the group of each item (keys ⍳ key), the data (⍵ or the positions), the
// positions in group order, the group starts, the key, two work areas.
enum { KR_DERIVED = 1, KR_KEYS, KR_GROUPS, KR_DATA, KR_ORDER, KR_MASK, KR_KEYARG, KR_WORK, KR_OUT,
       KR_REFS = KR_OUT };
word& key_slot(unsigned i);

// What a recognised operand asks for.
enum key_road : unsigned { KO_GENERAL, KO_UNIQUE, KO_PAIRS, KO_GROUPS, KO_COUNT, KO_REDUCE, KO_DISTINCT };
// plain f, ⍺,f or ⍺(f): how the key joins the value made from a group
enum key_form : unsigned { KF_PLAIN, KF_CATENATED, KF_PAIRED };
struct key_operand {
    unsigned road, form, fn;  // fn: the reduction's function code
};

// The road for the operand of the derived function (its left operand).
key_operand key_classify(word operand, bool dyadic, unsigned omega_rank);

// After grouping, with the key frame on top: 0 declines (the general road
// runs); 1 leaves the result in Rslt; 2 asks for *text to be run on the
// unique keys (⍺) and the value in KR_OUT (⍵).
int key_native(const key_operand& op, bool dyadic, const char** text);
