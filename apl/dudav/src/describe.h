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
