// The integer road of small dfns: a dfn made only of guards and expressions
// over ⍺, ⍵, integer constants, a few scalar functions and calls of itself
// (∇) runs, for integer scalar arguments, as a little program of its own,
// with no frame on the state indicator ({⍵<2:⍵ ⋄ (∇ ⍵-1)+∇ ⍵-2}).
#pragma once
#include <cstdint>
#include "pocket.h"

// Called as a call of the dfn in PFUNCTION with Larg and Rarg begins. When
// the road can run it, the call ends here with its result in Rslt and the
// machine goes on in the caller; otherwise it returns with the call as it
// was (the dfn record may have gained its program), and the call is made as
// usual.
void dfn_scalar_call();

// The same road for a caller that loops over calls itself: true when the
// call ran (Larg, Rarg and PFUNCTION released, the result in Rslt), false
// with the call untouched.
bool dfn_scalar_try();
