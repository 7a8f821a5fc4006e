// Caption templates: the template store with its fallbacks, the field table
// every title is expanded against, and the I-beam that expands APL's own.
#pragma once
#include <cstddef>
#include "startup.h"

constexpr size_t CAPTION_TEMPLATE_CHARS = 1024;

// The template for a caption name: Captions\<name>, else Captions\default
// (never for "IBEAM"), else the default given; out holds 1024 characters.
void caption_template(const char16_t* name, const char16_t* dflt, char16_t* out);
// The fields TITLE WSID SNSID PRODUCT VER_A VER_B VER_C PID CHARS BITS NSID,
// matched without case; callers set caption_title first.
extern const braced_field_table caption_field_table;
extern const char16_t* caption_title;
size_t caption_field_value(char16_t* out, char16_t* end, int field);
// The template for a name expanded with the title into out (capacity
// characters with the terminator); its length.
size_t caption_text(const char16_t* name, const char16_t* dflt, const char16_t* title, char16_t* out,
                    size_t capacity);
void caption_ibeam();
