// The rich edit's document and its format records: edits keep one
// character format per character and one paragraph format per paragraph.
#include <algorithm>
#include <cstring>

#include "rich_text.h"

// Counts the CRs before at, so a CR belongs to the paragraph it ends: in "ab\rcd" position 2 gives
// 0 and position 3 gives 1. A position past the end gives the last paragraph.
size_t rich_doc::para_of(size_t at) const {
    at = std::min(at, text.size());
    return size_t(std::count(text.begin(), text.begin() + long(at), u'\r'));
}

// Wraps the plain text in a document of its own, with one copy of f per character, and leaves the
// splicing to insert_doc. An empty with makes this a deletion.
void rich_doc::replace(size_t a, size_t b, const std::u16string& with, const char_format& f) {
    rich_doc in;
    in.text = with;
    in.chars.assign(with.size(), f);
    size_t p = para_of(a);
    // new paragraphs take the format of the one they split
    in.paras.assign(size_t(std::count(with.begin(), with.end(), u'\r')) + 1, paras[std::min(p, paras.size() - 1)]);
    insert_doc(a, b, in);
}

// Keeps chars as long as text, and paras one longer than the count of CRs. Deleting the CR of
// "ab\rcd" merges two paragraphs into one with the first one's format. in must be a different
// document, because its vectors are inserted into these.
void rich_doc::insert_doc(size_t a, size_t b, const rich_doc& in) {
    a = std::min(a, text.size());
    b = std::clamp(b, a, text.size());
    // Both are counted before the text changes; afterwards the same positions could fall in other
    // paragraphs.
    size_t pa = para_of(a), pb = para_of(b);
    // the paragraphs [pa, pb] become one per inserted break and one more:
    // those ended by inserted breaks take the inserted formats, the last
    // (ended where pb ended) keeps pb's
    size_t breaks = size_t(std::count(in.text.begin(), in.text.end(), u'\r'));
    std::vector<para_format> mid;
    for (size_t k = 0; k < breaks; k++) mid.push_back(k < in.paras.size() ? in.paras[k] : paras[pa]);
    mid.push_back(breaks ? paras[pb] : paras[pa]);
    paras.erase(paras.begin() + long(pa), paras.begin() + long(pb) + 1);
    paras.insert(paras.begin() + long(pa), mid.begin(), mid.end());
    text.replace(a, b - a, in.text);
    chars.erase(chars.begin() + long(a), chars.begin() + long(b));
    chars.insert(chars.begin() + long(a), in.chars.begin(), in.chars.end());
}

// A CR before LF is dropped and the LF then turns into CR, so "a\r\nb\nc" gives "a\rb\rc". A lone
// CR stays.
std::u16string normalise_breaks(const std::u16string& t) {
    std::u16string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') continue;
        out += t[i] == u'\n' ? u'\r' : t[i];
    }
    return out;
}

namespace {
// For these effects the CFM_ and CFE_ bits have equal values, so one constant masks both dwMask
// and dwEffects. The automatic colour flags are left out because they travel with their colours.
constexpr uint32_t EFFECT_BITS = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT | CFE_PROTECTED;
}

void format_apply(char_format* c, const CHARFORMAT2W& f) {
    uint32_t bits = f.dwMask & EFFECT_BITS;
    // With bold and italic in the mask and only bold in dwEffects, bold goes on, italic goes off
    // and underline keeps its state.
    c->effects = (c->effects & ~bits) | (f.dwEffects & bits);
    if (f.dwMask & CFM_SIZE) c->height = f.yHeight;
    if (f.dwMask & CFM_OFFSET) c->offset = f.yOffset;
    // The colour and its automatic flag change together: a record with a colour but no
    // CFE_AUTOCOLOR ends the automatic colour.
    if (f.dwMask & CFM_COLOR) {
        c->color = f.crTextColor;
        c->effects = (c->effects & ~CFE_AUTOCOLOR) | (f.dwEffects & CFE_AUTOCOLOR);
    }
    if (f.dwMask & CFM_BACKCOLOR) {
        c->back = f.crBackColor;
        c->effects = (c->effects & ~CFE_AUTOBACKCOLOR) | (f.dwEffects & CFE_AUTOBACKCOLOR);
    }
    if (f.dwMask & CFM_CHARSET) c->charset = f.bCharSet;
    if (f.dwMask & CFM_FACE) {
        size_t n = 0;
        while (n < 31 && f.szFaceName[n]) n++;
        c->face.assign(f.szFaceName, n);
        c->pitch = f.bPitchAndFamily;
    }
}

void format_fill(const char_format& c, uint32_t mask, CHARFORMAT2W* f) {
    bool two = f->cbSize >= sizeof(CHARFORMAT2W);
    unsigned size = f->cbSize;
    // cbSize tells which record the caller allocated. Only that much is cleared, since writing
    // past wWeight would overrun the shorter one.
    memset(reinterpret_cast<char*>(f) + sizeof(unsigned), 0, (two ? sizeof(CHARFORMAT2W) : offsetof(CHARFORMAT2W, wWeight)) - sizeof(unsigned));
    f->cbSize = size;
    f->dwMask = two ? mask : mask & ~CFM_BACKCOLOR;
    f->dwEffects = c.effects & (two ? ~0u : ~CFE_AUTOBACKCOLOR);
    f->yHeight = c.height;
    f->yOffset = c.offset;
    f->crTextColor = c.color;
    f->bCharSet = c.charset;
    f->bPitchAndFamily = c.pitch;
    // At most 31 characters are copied, so the cleared array keeps its terminating zero.
    size_t n = std::min<size_t>(c.face.size(), 31);
    memcpy(f->szFaceName, c.face.data(), n * 2);
    if (two) f->crBackColor = c.back, f->wWeight = (c.effects & CFE_BOLD) ? 700 : 400;
}

uint32_t format_agreement(const char_format& a, const char_format& b) {
    uint32_t m = CFM_KEPT & ~EFFECT_BITS;
    // XOR marks the effects that differ, and its complement leaves a bit set where both agree,
    // whether on or off.
    m |= ~(a.effects ^ b.effects) & EFFECT_BITS;
    if (a.height != b.height) m &= ~CFM_SIZE;
    if (a.offset != b.offset) m &= ~CFM_OFFSET;
    if (a.color != b.color || ((a.effects ^ b.effects) & CFE_AUTOCOLOR)) m &= ~CFM_COLOR;
    if (a.back != b.back || ((a.effects ^ b.effects) & CFE_AUTOBACKCOLOR)) m &= ~CFM_BACKCOLOR;
    if (a.charset != b.charset) m &= ~CFM_CHARSET;
    if (a.face != b.face) m &= ~CFM_FACE;
    return m;
}

void para_apply(para_format* p, const PARAFORMAT2& f) {
    if (f.dwMask & PFM_NUMBERING) p->numbering = f.wNumbering;
    if (f.dwMask & PFM_ALIGNMENT) p->alignment = f.wAlignment;
    if (f.dwMask & PFM_STARTINDENT) p->start = f.dxStartIndent;
    else if (f.dwMask & PFM_OFFSETINDENT) p->start += f.dxStartIndent;
    if (f.dwMask & PFM_RIGHTINDENT) p->right = f.dxRightIndent;
    if (f.dwMask & PFM_OFFSET) p->offset = f.dxOffset;
    if (f.dwMask & PFM_TABSTOPS) p->tabs.assign(f.rgxTabs, f.rgxTabs + std::clamp<int>(f.cTabCount, 0, MAX_TAB_STOPS));
    // The spacing fields lie beyond the shorter record, so they are read only when cbSize covers
    // them.
    bool two = f.cbSize >= sizeof(PARAFORMAT2);
    if (!two) return;
    if (f.dwMask & PFM_SPACEBEFORE) p->before = f.dySpaceBefore;
    if (f.dwMask & PFM_SPACEAFTER) p->after = f.dySpaceAfter;
    if (f.dwMask & PFM_LINESPACING) p->spacing = f.dyLineSpacing, p->spacing_rule = f.bLineSpacingRule;
}

void para_fill(const para_format& p, uint32_t mask, PARAFORMAT2* f) {
    bool two = f->cbSize >= sizeof(PARAFORMAT2);
    f->dwMask = two ? mask : mask & ~(PFM_SPACEBEFORE | PFM_SPACEAFTER | PFM_LINESPACING);
    f->wNumbering = p.numbering;
    f->wAlignment = p.alignment;
    f->dxStartIndent = p.start;
    f->dxRightIndent = p.right;
    f->dxOffset = p.offset;
    f->cTabCount = int16_t(p.tabs.size());
    // Unused tab slots are zeroed, so nothing the caller left in the array passes for a tab.
    for (size_t k = 0; k < MAX_TAB_STOPS; k++) f->rgxTabs[k] = k < p.tabs.size() ? p.tabs[k] : 0;
    if (two) f->dySpaceBefore = p.before, f->dySpaceAfter = p.after, f->dyLineSpacing = p.spacing,
             f->bLineSpacingRule = p.spacing_rule;
}

uint32_t para_agreement(const para_format& a, const para_format& b) {
    uint32_t m = PFM_KEPT;
    if (a.numbering != b.numbering) m &= ~PFM_NUMBERING;
    if (a.alignment != b.alignment) m &= ~PFM_ALIGNMENT;
    if (a.start != b.start) m &= ~PFM_STARTINDENT;
    if (a.right != b.right) m &= ~PFM_RIGHTINDENT;
    if (a.offset != b.offset) m &= ~PFM_OFFSET;
    if (a.tabs != b.tabs) m &= ~PFM_TABSTOPS;
    if (a.before != b.before) m &= ~PFM_SPACEBEFORE;
    if (a.after != b.after) m &= ~PFM_SPACEAFTER;
    // The spacing value is read by its rule, so the two agree or differ as one.
    if (a.spacing != b.spacing || a.spacing_rule != b.spacing_rule) m &= ~PFM_LINESPACING;
    return m;
}
