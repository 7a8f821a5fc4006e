// Traditional defined operators: the call of an operator's function record
// with the operands of its derived function.
#pragma once
#include "pocket.h"

// PFUNCTION is a derived function whose word 4 is a function record: pushes
// the marker frame holding it and calls the record.
[[noreturn]] void defined_operator_call();
// The left (side 0) or right (side 1) operand of the derived function in the
// marker frame on top of the state indicator, counted.
word defined_operator_operand(int side);
// The name of a defined operator read by the walk: the operator token step.
int defined_operator_token(pocket* op);
