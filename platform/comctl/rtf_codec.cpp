// The rich edit's RTF: 7-bit text with font and colour tables and the
// properties as they change; read back from that form and common words.
#include <algorithm>
#include <cstdio>

#include "rich_text.h"

namespace {

// Turns a range of the document into RTF and parses RTF back into a document. The writer builds
// the body first, because the font and colour tables fill up while the character words are
// written, and then sets the header with the finished tables in front. The parser walks the input
// through a stack of group states: run splits it into braces, escapes and control words, word
// changes the state on top, and put sends a character to the text, the font table or the colour
// table by that state's destination. The writer counts on one character format per UTF-16 unit of
// text.
void put_number(std::string& out, const char* word, long n) {
    char buf[48];
    snprintf(buf, sizeof buf, "\\%s%ld", word, n);
    out += buf;
}

// The four skipped characters would end the entry or the group if they stood raw in the font
// table.
std::string face_text(const std::u16string& face) {
    std::string out;
    for (char16_t c : face) {
        if (c == u';' || c == u'{' || c == u'}' || c == u'\\') continue;
        if (c < 0x80) out += char(c);
        else put_number(out, "u", long(int16_t(c))), out += '?';
    }
    return out;
}

// The position found is the number written after \f, so entries are only appended and never
// reordered. rtf_write puts the default face in first, which makes it font 0.
size_t index_of_face(std::vector<std::u16string>& faces, const std::u16string& f) {
    auto it = std::find(faces.begin(), faces.end(), f);
    if (it != faces.end()) return size_t(it - faces.begin());
    faces.push_back(f);
    return faces.size() - 1;
}

// Numbers are one-based: the first colour stored returns 1, because entry 0 of the written table
// is the empty, automatic one.
size_t index_of_colour(std::vector<COLORREF>& colours, COLORREF c) {
    auto it = std::find(colours.begin(), colours.end(), c);
    if (it != colours.end()) return size_t(it - colours.begin()) + 1;
    colours.push_back(c);
    return colours.size();
}

// \pard drops what the paragraph before had set, so only values that are not zero need a word
// here.
void para_words(std::string& out, const para_format& p) {
    out += "\\pard";
    if (p.alignment == PFA_CENTER) out += "\\qc";
    else if (p.alignment == PFA_RIGHT) out += "\\qr";
    else if (p.alignment == PFA_JUSTIFY) out += "\\qj";
    // The document keeps the first line's indent in start and the further shift of the other lines
    // in offset, while RTF wants the other lines' indent and the first line's difference from it.
    // Start 400 and offset 200 become \li600\fi-200.
    if (p.start + p.offset) put_number(out, "li", p.start + p.offset);
    if (p.right) put_number(out, "ri", p.right);
    if (p.offset) put_number(out, "fi", -p.offset);
    if (p.before) put_number(out, "sb", p.before);
    if (p.after) put_number(out, "sa", p.after);
    if (p.spacing) put_number(out, "sl", p.spacing);
    for (int32_t t : p.tabs) put_number(out, "tx", t);
    // The space ends the last control word, and a parser swallows it. Without it the text "abc"
    // would run on as the word \pardabc.
    out += ' ';
}

void char_words(std::string& out, const char_format& c, std::vector<std::u16string>& faces,
                std::vector<COLORREF>& colours) {
    out += "\\plain";
    put_number(out, "f", long(index_of_face(faces, c.face)));
    // \fs counts half points, ten of the height's units each, rounded to the nearest: 195 gives 20
    // and 194 gives 19.
    put_number(out, "fs", (c.height + 5) / 10);
    if (c.effects & CFE_BOLD) out += "\\b";
    if (c.effects & CFE_ITALIC) out += "\\i";
    if (c.effects & CFE_UNDERLINE) out += "\\ul";
    if (c.effects & CFE_STRIKEOUT) out += "\\strike";
    if (c.effects & CFE_PROTECTED) out += "\\protect";
    if (!(c.effects & CFE_AUTOCOLOR)) put_number(out, "cf", long(index_of_colour(colours, c.color)));
    if (!(c.effects & CFE_AUTOBACKCOLOR)) put_number(out, "cb", long(index_of_colour(colours, c.back)));
    if (c.offset > 0) put_number(out, "up", c.offset / 10);
    if (c.offset < 0) put_number(out, "dn", -c.offset / 10);
    out += ' ';
}

}  // namespace

bool rtf_is(const std::u16string& t) { return t.size() >= 5 && t.compare(0, 5, u"{\\rtf") == 0; }

// Writes the half-open range from a to b, with both ends cut to the text's length. An empty range
// still gives a complete document with one paragraph.
std::string rtf_write(const rich_doc& d, size_t a, size_t b) {
    std::vector<std::u16string> faces{d.default_char.face};
    std::vector<COLORREF> colours;
    std::string body;
    b = std::min(b, d.text.size());
    a = std::min(a, b);
    size_t para = d.para_of(a);
    para_words(body, d.paras[para]);
    const char_format* last = nullptr;
    for (size_t i = a; i < b; i++) {
        char16_t c = d.text[i];
        // Character words are written only where the format differs from the one last written, so
        // a run of equal formats costs one set of words.
        if (!last || !(*last == d.chars[i])) {
            char_words(body, d.chars[i], faces, colours);
            last = &d.chars[i];
        }
        if (c == u'\r') {
            body += "\\par\r\n";
            // Paragraph words follow a mark only if more of the range does. The text "ab\r" gives
            // one \par here and one from the closing line, and reading drops the last, which gives
            // "ab\r" again.
            if (i + 1 < b) para_words(body, d.paras[++para]);
            last = nullptr;
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            body += '\\', body += char(c);
        } else if (c == u'\t') {
            body += "\\tab ";
        } else if (c == 0x0B) {
            body += "\\line ";
        } else if (c >= 0x20 && c < 0x7F) {
            body += char(c);
        } else if (c >= 0x80 && c <= 0xFF) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\'%02x", unsigned(c));
            body += buf;
        } else if (c >= 0x100) {
            put_number(body, "u", long(int16_t(c)));
            body += '?';
        }
    }
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (size_t k = 0; k < faces.size(); k++) {
        out += "{";
        put_number(out, "f", long(k));
        out += "\\fnil " + face_text(faces[k]) + ";}";
    }
    out += "}{\\colortbl ;";
    for (COLORREF c : colours) {
        // A COLORREF has red in its lowest byte: 0x00336699 gives red 153, green 102 and blue 51.
        put_number(out, "red", long(c & 0xFF));
        put_number(out, "green", long((c >> 8) & 0xFF));
        put_number(out, "blue", long((c >> 16) & 0xFF));
        out += ';';
    }
    // every paragraph ends in a mark, the last too: the reader drops one
    out += "}\r\n" + body + "\\par\r\n}\r\n";
    return out;
}

namespace {

enum destination { D_TEXT, D_FONTS, D_COLOURS, D_SKIP };

// What a brace pair limits: '{' pushes a copy and '}' drops it, so formats and destinations set
// inside a group end with it.
struct group_state {
    char_format chr;
    destination dest = D_TEXT;
    int skip_after_u = 1;
};

// Paragraph properties and the two tables sit here and not in the group state, so they outlive the
// braces they were set in. The input is held by reference and must outlive the object.
struct reader {
    const std::u16string& in;
    size_t at = 0;
    rich_doc* doc;
    std::vector<group_state> stack;
    para_format para;
    std::vector<std::pair<long, std::u16string>> fonts;
    std::u16string font_name;
    long font_number = 0;
    std::vector<COLORREF> colours;
    int red = 0, green = 0, blue = 0;
    // Tells an empty colour entry, which means automatic, from an explicit black with three zero
    // components.
    bool colour_given = false;
    int pending_skip = 0;
    int32_t left = 0, first = 0;  // \li and \fi of the paragraph

    reader(const std::u16string& t, rich_doc* d) : in(t), doc(d) {}

    group_state& top() { return stack.back(); }

    std::u16string face_of(long n) {
        for (auto& f : fonts)
            if (f.first == n) return f.second;
        return doc->default_char.face;
    }

    void put(char16_t c) {
        if (pending_skip > 0) {
            pending_skip--;
            return;
        }
        switch (top().dest) {
            case D_TEXT:
                doc->text += c;
                doc->chars.push_back(top().chr);
                break;
            case D_FONTS:
                if (c == u';') {
                    fonts.push_back({font_number, font_name});
                    font_name.clear();
                } else {
                    font_name += c;
                }
                break;
            case D_COLOURS:
                if (c == u';') {
                    colours.push_back(colour_given ? COLORREF(red | (green << 8) | (blue << 16)) : COLORREF(~0u));
                    red = green = blue = 0;
                    colour_given = false;
                }
                break;
            default: break;
        }
    }

    // The format is final only at the mark, so it is stored into the open paragraph now. The next
    // one starts as a copy, because RTF properties carry on until \pard.
    void paragraph_end() {
        if (top().dest != D_TEXT) return;
        doc->paras.back() = para;
        doc->text += u'\r';
        doc->chars.push_back(top().chr);
        doc->paras.push_back(para);
    }

    void word(const std::u16string& w, bool has_n, long n) {
        // The order of the tests matters. Words that pick a destination come first, then those of
        // the tables, where \f names the entry being defined; the rest count only in text, where
        // \f chooses a font.
        group_state& g = top();
        char_format& c = g.chr;
        // A bare \b or \b1 turns the effect on, \b0 turns it off.
        auto flag = [&](uint32_t bit) { c.effects = has_n && n == 0 ? c.effects & ~bit : c.effects | bit; };
        if (w == u"fonttbl") g.dest = D_FONTS;
        else if (w == u"colortbl") g.dest = D_COLOURS;
        else if (w == u"stylesheet" || w == u"info" || w == u"pict" || w == u"header" || w == u"footer")
            g.dest = D_SKIP;
        else if (g.dest == D_FONTS && w == u"f") font_number = n;
        else if (g.dest == D_COLOURS && (w == u"red" || w == u"green" || w == u"blue")) {
            (w == u"red" ? red : w == u"green" ? green : blue) = int(std::clamp(n, 0L, 255L));
            colour_given = true;
        } else if (g.dest != D_TEXT) return;
        else if (w == u"par") paragraph_end();
        else if (w == u"pard") para = doc->default_para, left = first = 0;
        else if (w == u"plain") c = doc->default_char, c.face = face_of(0);
        else if (w == u"b") flag(CFE_BOLD);
        else if (w == u"i") flag(CFE_ITALIC);
        else if (w == u"ul") flag(CFE_UNDERLINE);
        else if (w == u"ulnone") c.effects &= ~CFE_UNDERLINE;
        else if (w == u"strike") flag(CFE_STRIKEOUT);
        else if (w == u"protect") flag(CFE_PROTECTED);
        else if (w == u"fs" && has_n) c.height = int32_t(n * 10);
        else if (w == u"f" && has_n) c.face = face_of(n);
        else if ((w == u"cf" || w == u"cb" || w == u"highlight") && has_n) {
            bool fore = w == u"cf";
            // entry 0 is the automatic colour, as the table's leading ';' gives it
            COLORREF col = n > 0 && size_t(n) < colours.size() ? colours[size_t(n)] : COLORREF(~0u);
            uint32_t autobit = fore ? CFE_AUTOCOLOR : CFE_AUTOBACKCOLOR;
            // Entry 0, a number outside the table and an empty entry all arrive as ~0u. They set
            // the automatic bit and leave the stored colour alone.
            if (col == COLORREF(~0u)) c.effects |= autobit;
            else c.effects &= ~autobit, (fore ? c.color : c.back) = col;
        } else if (w == u"up") c.offset = int32_t((has_n ? n : 6) * 10);
        else if (w == u"dn") c.offset = -int32_t((has_n ? n : 6) * 10);
        else if (w == u"ql") para.alignment = PFA_LEFT;
        else if (w == u"qc") para.alignment = PFA_CENTER;
        else if (w == u"qr") para.alignment = PFA_RIGHT;
        else if (w == u"qj") para.alignment = PFA_JUSTIFY;
        else if (w == u"li" || w == u"fi") {
            // the first line starts at li + fi; the others are offset back by fi
            (w == u"li" ? left : first) = int32_t(n);
            // Worked out again from both values at each word, so \li and \fi may come in either
            // order.
            para.start = left + first;
            para.offset = -first;
        } else if (w == u"ri") para.right = int32_t(n);
        else if (w == u"sb") para.before = int32_t(n);
        else if (w == u"sa") para.after = int32_t(n);
        else if (w == u"sl") para.spacing = int32_t(n);
        else if (w == u"tx" && para.tabs.size() < size_t(MAX_TAB_STOPS)) para.tabs.push_back(int32_t(n));
        else if (w == u"tab") put(u'\t');
        else if (w == u"line") put(char16_t(0x0B));
        else if (w == u"uc") g.skip_after_u = int(std::max(0L, n));
        else if (w == u"u" && has_n) {
            put(char16_t(n < 0 ? n + 65536 : n));
            // Set after the put above, which would otherwise drop the character itself.
            pending_skip = g.skip_after_u;
        }
    }

    void run() {
        // A base state lets top() work before the first brace; the pop below leaves it in place
        // when there are too many closing braces.
        stack.push_back(group_state{doc->default_char});
        while (at < in.size()) {
            char16_t c = in[at++];
            if (c == u'{') {
                stack.push_back(top());
                continue;
            }
            if (c == u'}') {
                // Keeps a font whose name lacks its closing ';'. After a regular entry the name is
                // empty, so nothing is added twice.
                if (top().dest == D_FONTS && !font_name.empty()) put(u';');
                if (stack.size() > 1) stack.pop_back();
                continue;
            }
            // Bare line breaks are only layout in RTF, so the break the writer puts after \par
            // adds no text.
            if (c == u'\r' || c == u'\n') continue;
            if (c != u'\\') {
                put(c);
                continue;
            }
            if (at >= in.size()) break;
            char16_t e = in[at];
            if (e == u'\\' || e == u'{' || e == u'}') {
                at++;
                put(e);
                continue;
            }
            if (e == u'\'') {
                unsigned v = 0;
                int digits = 0;
                for (at++; digits < 2 && at < in.size(); at++, digits++) {
                    char16_t h = in[at];
                    unsigned d = h >= u'0' && h <= u'9' ? h - u'0' : h >= u'a' && h <= u'f' ? h - u'a' + 10
                                 : h >= u'A' && h <= u'F' ? h - u'A' + 10 : 16;
                    if (d == 16) break;
                    v = v * 16 + d;
                }
                put(char16_t(v));
                continue;
            }
            if (e == u'*') {
                at++;
                // \* marks a group that a program may ignore if it does not know it. Groups nested
                // in it copy the destination and are skipped too.
                top().dest = D_SKIP;
                continue;
            }
            if (e == u'~') {
                at++;
                put(char16_t(0xA0));
                continue;
            }
            if (e == u'\r' || e == u'\n') {  // a backslash before a break is a paragraph
                at++;
                paragraph_end();
                continue;
            }
            if (!((e >= u'a' && e <= u'z') || (e >= u'A' && e <= u'Z'))) {
                at++;
                continue;
            }
            std::u16string w;
            while (at < in.size() && ((in[at] >= u'a' && in[at] <= u'z') || (in[at] >= u'A' && in[at] <= u'Z')))
                w += in[at++];
            bool neg = at < in.size() && in[at] == u'-', has_n = false;
            if (neg) at++;
            // The digit loop goes on only while n is under 100000000, so the largest result is
            // 999999999, which fits a 32-bit long.
            long n = 0;
            while (at < in.size() && in[at] >= u'0' && in[at] <= u'9' && n < 100000000) n = n * 10 + (in[at++] - u'0'), has_n = true;
            if (neg) n = -n;
            // One space belongs to the control word; a second one is text.
            if (at < in.size() && in[at] == u' ') at++;
            word(w, has_n, n);
        }
        // Gives the open paragraph its format when the input ends without a \par.
        doc->paras.back() = para;
    }
};

}  // namespace

// Replaces the text and formats of the document but uses its default formats, so those must be set
// before the call.
void rtf_read(const std::u16string& rtf, rich_doc* out) {
    out->text.clear();
    out->chars.clear();
    out->paras.assign(1, out->default_para);
    reader r(rtf, out);
    r.run();
    // the closing paragraph mark ends the last paragraph, it adds no empty one
    if (!out->text.empty() && out->text.back() == u'\r') {
        // Text, character format and paragraph go together, or the three lists would no longer
        // match.
        out->text.pop_back();
        out->chars.pop_back();
        out->paras.pop_back();
    }
}
