// The targets an :Implements Trigger line names, checked in the space being
// built when the function is made: a name already holding a function, an
// operator or a namespace cannot be a trigger's target; and a dfn written
// between dels.
#include "dfn.h"
#include "names.h"
#include "oo_script.h"

void script_check_trigger_targets(const script_item& it) {
    uint32_t at = it.extra.at, e = it.extra.at + it.extra.length;
    // the line the list stands on
    uint32_t line = it.first;
    for (uint32_t l = it.first; l <= it.last && l < g_script.lines; l++)
        if (g_script.line_start[l] <= at && at <= g_script.line_start[l] + g_script.line_length[l]) line = l;
    while (at < e) {
        while (at < e && (g_script.text[at] == U' ' || g_script.text[at] == U',')) at++;
        uint32_t q = at;
        while (q < e && g_script.text[q] != U' ' && g_script.text[q] != U',' && g_script.text[q] != U'⍝') q++;
        if (q == at) break;
        pocket* node = symbol_lookup(g_script.text + at, q - at, ET_WCHAR32, lookup_no_insert, 0);
        if (node) {
            unsigned nc = sn_class(node);
            if (nc != NC_UNDEFINED && nc != NC_VARIABLE && nc != NC_PROPERTY)
                script_report(601, line, at - g_script.line_start[line]);
        }
        if (q < e && g_script.text[q] == U'⍝') break;
        at = q;
    }
}

// A dfn written between dels (∇ f←{⍵} … ∇) is no function of the script.
bool script_dfn_between_dels(const script_item& it, word fn) {
    if (!is_dfn_pocket(fn)) return false;
    script_report(602, it.first, 0);
    return true;
}
