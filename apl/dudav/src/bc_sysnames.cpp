// The system names compiled lines apply or read themselves: the system
// functions they apply as the walk applies them, the niladic names they read.
#include "bc_sysnames.h"
#include "root.h"
#include "error.h"
#include "heap.h"
#include "sysnames.h"
#include "sysvars.h"
#include "tokens.h"

namespace {
// Applied through the walk's own application, each returning to its caller.
// ⎕NEW stays with the walk: a constructor leaves through the machine.
const char16_t* const compiled_functions[] = {
    u"ARBIN",  u"ARBOUT",   u"DL",      u"EM",      u"KL",     u"PFKEY",   u"FMT",     u"LOAD",
    u"SAVE",   u"SIGNAL",   u"VFI",     u"FAPPEND", u"FCREATE", u"FDROP",  u"FERASE",  u"FHOLD",
    u"FLIB",   u"FRDAC",    u"FRENAME", u"FRDCI",   u"FREAD",  u"FREPLACE", u"FRESIZE", u"FSIZE",
    u"FSTAC",  u"FSTIE",    u"FTIE",    u"FUNTIE",  u"CMD",    u"NAPPEND", u"NCREATE", u"NERASE",
    u"NREAD",  u"NRENAME",  u"NREPLACE", u"NRESIZE", u"NSIZE", u"NTIE",    u"NUNTIE",  u"NXLATE",
    u"DR",     u"TCNUMS",   u"TKILL",   u"TSYNC",   u"NLOCK",  u"MAP",     u"TGET",    u"TPUT",
    u"TREQ",   u"INSTANCES", u"CLASS", u"SRC",    u"DF",      u"UCS",     u"FPROPS",
    u"FCOPY",  u"FCHK",     u"XML",     u"PROFILE", u"FHIST",
};

bool same_text(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}
}  // namespace

bool compiled_system_function(unsigned byte) {
    const char16_t* t = system_name_text(byte, SYSNAME_FUNCTION);
    if (!t[0]) return false;
    for (const char16_t* n : compiled_functions)
        if (same_text(t + 1, n)) return true;  // past its ⎕
    return false;
}

bool compiled_system_constant(unsigned id) {
    // ⎕LC would show the compiled line's counters; ⎕OFF takes a value on its
    // left as a function would and ⎕CLEAR abandons the stack under the line
    return id != NL_LC && id != NL_OFF && id != NL_CLEAR;
}

void bc_read_system_constant(unsigned id) {
    release_register(Rslt);
    niladic_system_name(int(id));
    if (!is_pocket_word(Rslt.pocket)) signal_error(ERR_VALUE, 0, 0, "bc_sysnames", __LINE__);
}

bool system_function_without_value(unsigned token_code) {
    if (token_code < TK_FIRST_SYSFN || token_code > TK_LAST_SYSFN) return false;
    const char16_t* t = system_name_text(239 - token_code, SYSNAME_FUNCTION);
    return t[0] && same_text(t + 1, u"SIGNAL");
}
