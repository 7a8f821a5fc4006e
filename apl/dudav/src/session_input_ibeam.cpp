// I-beam 911: the text of the right argument handed to the session's input
// routine, which types it into the input line for the user to run or change;
// 0, or 1 when the session has no input line (input read from a file).
#include "ibeam.h"
#include "error.h"
#include "exec.h"
#include "root.h"

namespace {
constexpr size_t INPUT_TEXT_MAX = 1024;
constexpr int NO_SESSION_INPUT = 1;
// The text waits for the next prompt: typed now, it would stand on the line
// being run, under the output still to come.
char32_t pending[INPUT_TEXT_MAX];
size_t pending_n = 0;
bool pending_set = false;
}  // namespace

void session_input_offer_pending() {
    if (!pending_set) return;
    pending_set = false;
    if (exec_reader_services.type_into_input_line) exec_reader_services.type_into_input_line(pending, pending_n);
}

void session_input_ibeam() {
    word v = Rarg.pocket;
    pocket* p = is_pocket_word(v) ? as_pocket(v) : nullptr;
    if (!p || pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_rank(p) > 1 ||
        !(element_type_table[pocket_type(p)].class_bits & ETC_CHAR))
        signal_error(ERR_DOMAIN, 0, 0, "ibeam", 911);
    char32_t* text = pending;
    uint64_t n = pocket_element_count(p);
    if (n > INPUT_TEXT_MAX) n = INPUT_TEXT_MAX;
    const void* d = pocket_data(p);
    for (uint64_t i = 0; i < n; i++) {
        switch (pocket_type(p)) {
        case ET_WCHAR16: text[i] = static_cast<const uint16_t*>(d)[i]; break;
        case ET_WCHAR32: text[i] = static_cast<const char32_t*>(d)[i]; break;
        default: text[i] = static_cast<const uint8_t*>(d)[i]; break;
        }
    }
    int status = NO_SESSION_INPUT;
    if (exec_reader_services.type_into_input_line) {
        pending_n = n;
        pending_set = true;
        status = 0;
    }
    release_register(Rslt);
    Rslt.pocket = as_word(scalar_int_array(status));
}
