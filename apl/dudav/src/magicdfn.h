// The runner of fixed dfn texts: primitives hand a case to a constant text,
// compiled once per workspace and then called as if the user had called it.
#pragma once
#include <cstdint>
#include "pocket.h"

// The context-frame kind of a text being compiled; the statement end hands
// such a level back to magic_run_dfn(1, nullptr).
constexpr unsigned CK_MAGIC_COMPILE = 209;

// resume 0: a handler with Larg, Rarg and PFUNCTION in place hands the call
// to the text (a constant: its address is its key); the text's function runs
// in the handler's place and the handler is not returned to. resume 1: the
// compile level on top has left the function in Rslt.
[[noreturn]] void magic_run_dfn(int resume, const char* text);

// The characters of a valid UTF-8 text as a new wchar32 vector.
pocket* utf8_to_wchar32_vector(const char* text);
