// What the parts of ⎕FIX share while a script's definitions are made.
#pragma once
#include <cstdint>
#include <initializer_list>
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

// Helpers of the fix's values and names (oo_fix.cpp).
word* items_of(pocket* v);
word* items_of(word v);
pocket* int_scalar(int64_t v);
bool is_char_array(pocket* p);
pocket* nested_of(std::initializer_list<temps_node*> items);
void append_item(word* slot, word value);
pocket* lookup_span(text_span s);
pocket* lookup_text_array(pocket* name);
void set_member_flags(pocket* node, uint32_t flags);
void attach_attributes(temps_node* hnode, const script_item& it, uint32_t flags);

// The functions a fix writes for its own use (oo_fix_runner.cpp).
pocket* text32(const char32_t* s);
word fix_unbound(pocket* lines);
pocket* make_runner();
pocket* fix_bound(pocket* lines);
pocket* del_function_lines(const script_item& it);
pocket* base_argument_function(const script_item& it);
int64_t header_arity(const script_item& it);
pocket* niladic_caller(pocket* node);

// Properties and triggers (oo_fix_properties.cpp). A line of a function
// the fix writes, built piece by piece.
struct line_builder {
    char32_t text[1024];
    uint32_t n = 0;
    line_builder& put(const char32_t* t) {
        while (*t && n < 1000) text[n++] = *t++;
        return *this;
    }
    line_builder& put(text_span s) {
        for (uint32_t i = 0; i < s.length && n < 1000; i++) text[n++] = g_script.text[s.at + i];
        return *this;
    }
    // a property's name inside an accessor's or a wrapper's: get_P, and
    // get_I_P for an interface's I.P
    line_builder& put_ident(text_span s) {
        for (uint32_t i = 0; i < s.length && n < 1000; i++) {
            char32_t c = g_script.text[s.at + i];
            text[n++] = c == U'.' ? U'_' : c;
        }
        return *this;
    }
    line_builder& put_name(pocket* name) {
        uint64_t m = pocket_element_count(name);
        for (uint64_t i = 0; i < m && n < 1000; i++) {
            unsigned t = pocket_type(name);
            text[n++] = t == ET_WCHAR32 ? static_cast<uint32_t*>(pocket_data(name))[i]
                        : t == ET_WCHAR16 ? static_cast<uint16_t*>(pocket_data(name))[i]
                                          : static_cast<uint8_t*>(pocket_data(name))[i];
        }
        return *this;
    }
    pocket* done() {
        text[n] = 0;
        return text32(text);
    }
};
void add_property_entry(temps_node* cls, text_span name, temps_node* getter, temps_node* setter, uint32_t flags,
                        temps_node* bracket = nullptr, temps_node* bracket_set = nullptr,
                        temps_node* reader = nullptr, temps_node* bracket_reader = nullptr,
                        temps_node* default_getter = nullptr);
text_span next_section_name(const script_item& it, text_span name);
void build_properties(temps_node* home);
}  // namespace oo_fix
