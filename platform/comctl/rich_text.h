// The rich edit's document: text with per-character and per-paragraph
// formats, their exchange with the format records, and its RTF form.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "view_controls.h"

struct char_format {
    uint32_t effects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;
    int32_t height = 200, offset = 0;  // twips
    COLORREF color = 0, back = 0;
    uint8_t charset = 0, pitch = 0;
    std::u16string face = u"Arial";
    bool operator==(const char_format&) const = default;
};

struct para_format {
    uint16_t numbering = 0, alignment = PFA_LEFT;
    int32_t start = 0, right = 0, offset = 0;  // twips
    std::vector<int32_t> tabs;
    int32_t before = 0, after = 0, spacing = 0;
    uint8_t spacing_rule = 0;
    bool operator==(const para_format&) const = default;
};

struct rich_doc {
    std::u16string text;             // paragraphs end in CR
    std::vector<char_format> chars;  // one per character
    std::vector<para_format> paras;  // one per paragraph: CRs + 1
    char_format default_char;
    para_format default_para;
    rich_doc() : paras(1) {}
    size_t para_of(size_t at) const;
    // Characters [a, b) become with, in format f; paragraphs split and join with their CRs.
    void replace(size_t a, size_t b, const std::u16string& with, const char_format& f);
    // Characters [a, b) become another document, formats and all.
    void insert_doc(size_t a, size_t b, const rich_doc& in);
};

// CR LF and LF become CR.
std::u16string normalise_breaks(const std::u16string& t);
void format_apply(char_format* c, const CHARFORMAT2W& f);
void format_fill(const char_format& c, uint32_t mask, CHARFORMAT2W* f);
uint32_t format_agreement(const char_format& a, const char_format& b);   // CFM_ bits that agree
void para_apply(para_format* p, const PARAFORMAT2& f);
void para_fill(const para_format& p, uint32_t mask, PARAFORMAT2* f);
uint32_t para_agreement(const para_format& a, const para_format& b);

// RTF: 7-bit text, characters above 0x7F escaped, enough to carry the text
// and its formats there and back.
bool rtf_is(const std::u16string& t);
std::string rtf_write(const rich_doc& d, size_t a, size_t b);
void rtf_read(const std::u16string& rtf, rich_doc* out);
