// The .NET bridge stand-in: there is no .NET run time here, so the bridge is
// never loaded and knows no assemblies; it keeps a list of type names that
// tests fill, and answers the interpreter's questions from it.
#pragma once
#include <cstddef>

// True once a type is known (the real bridge: once it was loaded).
bool net_bridge_loaded();
// The names of types and namespaces that continue the text: the next dotted
// part after the text's last dot, each name once, in the order first known.
void net_type_names(const char32_t* text, size_t n, void (*fn)(const char16_t* name, void* context),
                    void* context);
// Gives completion the bridge's names.
void net_bridge_install();

// ---- tests ----
void net_bridge_add_type(const char16_t* full_name);
void net_bridge_reset();
