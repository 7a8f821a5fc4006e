// Texts that describe a name and its value for the development tools: the
// name's kind and a short picture of the value ("2x3 int", "Locked").
#pragma once
#include <cstddef>
#include "pocket.h"

// "Class" and "Instance" for namespaces that are one, else the class's name.
const char16_t* name_class_text(pocket* node);
// Appends the description of the node's value to the text in buf (size
// cells, the last always a terminator); the new length.
size_t describe_value_type(pocket* node, char16_t* buf, size_t size);
// The same for an array alone: "Scalar double", "2x3 int", "5 char".
size_t describe_array(pocket* array, char16_t* buf, size_t size);

// A defined function's header without its locals and comment ("Locked" for
// a locked one), or the display of a derived function, appended to buf
// (count cells); the new length.
size_t function_header_text(pocket* value, char16_t* buf, size_t count);
// When a function was fixed (seconds since 1970) and by whom: defined
// functions that keep a stamp and named dfns; 0 and "" for other values.
int64_t function_fix_time(pocket* value);
size_t function_author_text(char16_t* buf, size_t size, pocket* value);
// Bytes the node's value occupies: 0 without a value, -1 when measuring
// failed (an interrupt, a full workspace): it never signals.
int64_t object_size_guarded(pocket* node);
// A variable shared with another program.
bool is_shared_variable(pocket* node);
// The declaration text of a native function (character array, not counted;
// null when it has none), given by the native-calls code.
extern pocket* (*external_declaration_hook)(pocket* f);
