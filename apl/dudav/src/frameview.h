// One view of the frames that run code: a defined function's frame (class 3,
// kinds 8 and 9) and a dfn frame answer the same questions, so the debugger,
// the tracer and the error report need not tell them apart.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "si.h"

// Function frames: the tracer asked for the frame's window to be repainted.
constexpr uint64_t CONTEXT_TRACE_REFRESH = 1ull << 19;

// Each answers 0 (or nothing) for frames of any other kind.
pocket* frame_code(pocket* frame);
pocket* frame_scope_function(pocket* frame);
int64_t frame_current_line(pocket* frame);
int64_t frame_line_count(pocket* frame);
void frame_mark_suspended(pocket* frame);
bool frame_is_suspended(pocket* frame);
bool frame_is_function(pocket* frame);
void frame_request_refresh(pocket* frame);
// Function frames keep a key only in their large form.
void frame_set_tracer_key(pocket* frame, word key);
word frame_tracer_key(pocket* frame);
unsigned frame_stop_setting(pocket* frame);

// The definition that owns the frame's scope (a function record, or the dfn
// record of the outermost dfn running the same code), and its name node;
// nullptr when there is none (a dfn typed in the session has no name).
pocket* frame_owner_function(pocket* frame);
pocket* frame_function_name(pocket* frame);
// True while the name node still holds what the frame runs: the same
// function record, or for a dfn a dfn running the same code (a dfn frame is
// a copy of the dfn it runs, never the name's value itself).
bool frame_name_holds_owner(pocket* frame, pocket* node);

// The n-th frame from the top (0 first) the tracer can show, or nullptr; the
// search stops at a thread boundary.
pocket* traceable_frame(int64_t n);
// Position among the function and dfn frames from the top (0 first) of the
// frame with tracer key `key`; their count less one when none has it.
int64_t frame_index_of_key(word key);
// The function or dfn frame whose trace window has the key, or nullptr.
pocket* window_frame(word key);
