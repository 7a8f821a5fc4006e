// The form of every token code in a stored line. The glyph codes are read
// from the tokeniser's own character classes; the rest are the codes its
// handlers write, each with the bytes the writer puts before it.
#include "tokforms.h"
#include "tokens.h"

namespace {

struct written_form {
    uint8_t code;
    token_form form;
};

// What the handlers write (tokenise.cpp, tokname.cpp, scan.cpp).
constexpr written_form handler_forms[] = {
    {TK_EOL, STF_BYTE},          {TK_COLON, STF_BYTE},          {TK_LEFT_PAREN, STF_BYTE},
    {TK_RIGHT_PAREN, STF_BYTE},  {TK_AXIS, STF_BYTE},           {TK_RIGHT_BRACKET, STF_BYTE},
    {TK_DOT, STF_BYTE},          {TK_PARENT_SPACE, STF_BYTE},   {TK_ROOT_SPACE, STF_BYTE},
    {TK_LEFT_ARROW, STF_BYTE},   {TK_QUAD, STF_BYTE},           {TK_CONSTANT, STF_INDEXED},
    {TK_PRIMCONST, STF_INDEXED}, {TK_WHITE, STF_INDEXED},       {TK_COMMENT, STF_TEXT},
    {TK_ERR_UNI, STF_TEXT},      {TK_SCRIPT_ARG, STF_TEXT},     {TK_NDOT, STF_OFFSET},
    {TK_NICS, STF_OFFSET},       {TK_DIAMOND, STF_SEPARATOR},   {TK_SYSFN, STF_SYSNAME},
    {TK_SYSVAR, STF_SYSNAME},    {TK_SYSNILADIC, STF_SYSNAME},  {TK_NSREF, STF_SYSNAME},
    {TK_METATOKEN, STF_META},    {TK_IDIOM, STF_IDIOM},         {TK_KEYWORD, STF_KEYWORD},
    {TK_LONG, STF_LONG},
};

token_form forms[256];
bool forms_ready = false;

void build_forms() {
    // a character the tokeniser takes as a token on its own is written as
    // its class code (the k < TK_FIRST_NAME branch of scan)
    for (uint32_t c = 0; c < 0x110000; c++) {
        uint8_t k = char_token_class(c);
        if (k < TK_FIRST_NAME && k != TK_ERR_UNI) forms[k] = STF_BYTE;
    }
    for (const written_form& f : handler_forms) forms[f.code] = f.form;
    for (unsigned b = TK_FIRST_NAME; b < 256; b++) forms[b] = STF_BYTE;
    forms_ready = true;
}

}  // namespace

token_form stored_token_form(uint8_t code) {
    if (!forms_ready) build_forms();
    return forms[code];
}
