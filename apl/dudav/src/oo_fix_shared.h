// What the parts of ⎕FIX share while a script's definitions are made.
#pragma once
#include <cstdint>
#include "heap.h"
#include "oo_script.h"

namespace oo_fix {
// The namespace of item k of the definitions, or the space the fix runs in.
word def_space(int32_t k, temps_node* home);
// The name in a function's header line; whether it takes an argument.
text_span header_function_name(const script_item& it, bool* takes_argument);
// A type a :Signature or :Attribute names: a public class, or one ⎕USING may reach.
void check_signature_type(text_span type, int32_t k, temps_node* home, uint32_t line);
// Each :Signature of a member function becomes a signature holder on its attributes.
void build_signatures(temps_node* home);
}  // namespace oo_fix
