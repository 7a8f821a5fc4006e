// Function inverse: inverse requests (⍣ token pockets carrying a request
// kind) and the dispatcher that serves them.
#pragma once
#include <cstdint>
#include "pocket.h"

// Request kinds: 1 x with f x ≡ ⍵; 2 x with ⍺ f x ≡ ⍵; 3 x with x f b ≡ y,
// applied as y (request) b.
constexpr uint64_t TP_INVERSE_SHIFT = 8, TP_INVERSE_MASK = 0x700;

// The request kind of a function value, 0 when it is no inverse request.
unsigned inverse_request_kind(word f);
// A new request (count 1) for f, whose reference it takes.
word inverse_request_new(word f, unsigned kind);
// Serves the request in PFUNCTION (resuming 0) or continues the inverse frame
// on top (resuming 1).
void inverse_dispatch(int resuming, unsigned kind);
// Whether the operator frame on top is the inverse dispatcher's.
bool inverse_frame_on_top();
