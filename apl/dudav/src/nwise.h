// N-wise reduction ⍺ f/ ⍵ (nwise.cpp), entered from the reduction body.
#pragma once
#include <cstdint>
#include "pocket.h"

// resuming 0: first application with ⍺ in Larg, ⍵ in Rarg and the derived
// function in PFUNCTION; 1: the frame on top continues with the value of its
// last call in Rslt. code 64 or 65, axis zero-based.
void nwise_reduce(int resuming, unsigned code, unsigned axis);
// Whether the reduction frame on top is an N-wise one.
bool is_nwise_frame(pocket* frame);
