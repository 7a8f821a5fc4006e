// A typed field's value through its FormatString: dyadic ⎕FMT run under a
// trap, its first row as the field's text.
#include "field_objects.h"

#include "editobj.h"
#include "elemread.h"
#include "quadfmt.h"
#include "root.h"

namespace {

constexpr size_t FIELD_TEXT_MAX = 1023;   // units of a formatted field's text

struct fmt_job {
    word format, value;
    std::u16string* out;
    bool ok;
};

// The first row of the result, without its leading blanks.
void take_row(fmt_job* j) {
    word r = Rslt.pocket;
    j->ok = is_pocket_word(r) && pocket_rank(as_pocket(r)) <= 2;
    if (!j->ok) return;
    pocket* p = as_pocket(r);
    uint64_t cols = pocket_rank(p) == 2 ? pocket_shape(p)[1] : pocket_element_count(p);
    if (!pocket_element_count(p)) return;
    uint64_t k = 0;
    while (k < cols && pocket_char(p, k) == U' ') k++;
    for (; k < cols && j->out->size() < FIELD_TEXT_MAX; k++) {
        uint32_t c = pocket_char(p, k);
        // the field shows a plain minus for the high one
        j->out->push_back(c == 0xAF ? u'-' : c < 0x10000 ? char16_t(c) : u'?');
    }
}

void fmt_step(void* ctx) {
    auto* j = static_cast<fmt_job*>(ctx);
    Larg.pocket = as_word(add_ref(as_pocket(j->format)));
    Rarg.pocket = as_word(add_ref(as_pocket(j->value)));
    quad_fmt_dyadic();
    take_row(j);
}

}  // namespace

bool field_fmt_text(word format, word value, std::u16string* out) {
    out->clear();
    if (!is_pocket_word(format) || !is_pocket_word(value)) return false;
    fmt_job j{format, value, out, false};
    if (edit_run_trapped(fmt_step, &j)) return false;
    return j.ok;
}
