// Name and value descriptions for the explorer's type column, value tips
// and the properties sheet. They never fail: what they cannot tell, they
// leave out, and every text is cut to the buffer.
#include "describe.h"
#include <cstdio>
#include "fnbody.h"
#include "names.h"
#include "sysvars.h"

namespace {

const char16_t* const element_type_word[14] = {
    u"char", u"bool", u"int", u"int", u"int", u"double", u"nested",
    u"char", u"char", u"char", u"complex", u"rational", u"decimal", u"int",
};

size_t length_of(const char16_t* buf, size_t size) {
    size_t n = 0;
    while (n < size && buf[n]) n++;
    return n;
}

// Appends text at n, cut so that the last cell keeps the terminator.
size_t append(char16_t* buf, size_t size, size_t n, const char16_t* text) {
    if (size == 0) return 0;
    while (*text && n + 1 < size) buf[n++] = *text++;
    buf[n < size ? n : size - 1] = 0;
    return n;
}

pocket* space_of_node(pocket* node) {
    word v = sn_value(node);
    if (!is_pocket_word(v)) return nullptr;
    pocket* ns = space_of_ref(v);
    return ns && is_namespace_pocket(ns) ? ns : nullptr;
}

}  // namespace

const char16_t* name_class_text(pocket* node) {
    unsigned c = sn_class(node);
    if (c == NC_NAMESPACE || c == NC_SPACE_LIKE || c == NC_SPACE_LIKE2) {
        pocket* ns = space_of_node(node);
        if (ns && (ns_flags(ns) & NSF_CLASS)) return u"Class";
        if (ns && (ns_flags(ns) & NSF_INSTANCE)) return u"Instance";
        return name_class_table[NC_NAMESPACE];
    }
    return name_class_table[c];
}

size_t describe_array(pocket* a, char16_t* buf, size_t size) {
    size_t n = length_of(buf, size);
    unsigned t = pocket_type(a);
    const char16_t* word_text = t < 14 ? element_type_word[t] : u"";
    if (pocket_rank(a) == 0) {
        n = append(buf, size, n, u"Scalar ");
        return append(buf, size, n, word_text);
    }
    for (unsigned i = 0; i < pocket_rank(a); i++) {
        char digits[24];
        snprintf(digits, sizeof digits, i ? "x%llu" : "%llu", static_cast<unsigned long long>(pocket_shape(a)[i]));
        char16_t wide[24];
        size_t k = 0;
        for (; digits[k]; k++) wide[k] = char16_t(digits[k]);
        wide[k] = 0;
        n = append(buf, size, n, wide);
    }
    n = append(buf, size, n, u" ");
    return append(buf, size, n, word_text);
}

size_t describe_value_type(pocket* node, char16_t* buf, size_t size) {
    size_t n = length_of(buf, size);
    unsigned c = sn_class(node);
    word* slot = c == NC_SYSTEM ? sysvar_slot_quiet(int(sn_sysvar_id(node))) : &sn_value(node);
    word v = slot ? *slot : 0;
    pocket* p = is_pocket_word(v) ? as_pocket(v) : nullptr;
    switch (c) {
    case NC_LABEL: return append(buf, size, n, u"Label ");
    case NC_VARIABLE:
    case NC_PROPERTY:
    case NC_SYSTEM:
        return p && pocket_is_array(p) ? describe_array(p, buf, size) : n;
    case NC_FUNCTION:
    case NC_OPERATOR:
    case NC_METHOD:
        return p && is_function_record(p) && (p->flags & FR_LOCKED) ? append(buf, size, n, u"Locked") : n;
    case NC_NAMESPACE:
    case NC_SPACE_LIKE:
    case NC_SPACE_LIKE2:
        return append(buf, size, n, name_class_text(node));
    default: return n;
    }
}
