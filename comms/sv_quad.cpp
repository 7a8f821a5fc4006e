// ⎕SVQ: the query of shares. Every share keeps its name until it is
// retracted, so no share is ever untied and the answer is the empty table.
#include "sv_quad.h"
#include "display.h"
#include "error.h"
#include "elemread.h"
#include "root.h"
#include "status.h"
#include "tokens.h"

namespace {
const char SRC[] = "svquery";
constexpr int CODE_SVQ = 177;
const char PROTOCOL[] = "DDE:";
}  // namespace

void sv_query() {
    word y = Rarg.pocket;
    if (!is_pocket_word(y) || !pocket_is_array(as_pocket(y))) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    pocket* p = as_pocket(y);
    if (pocket_rank(p) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    bool dde = pocket_kind_of(p) == KIND_SIMPLE_ARRAY && is_char_type(pocket_type(p)) &&
               pocket_element_count(p) == sizeof PROTOCOL - 1;
    for (uint64_t k = 0; dde && k < sizeof PROTOCOL - 1; k++)
        dde = element_char(pocket_data(p), pocket_type(p), k) == uint8_t(PROTOCOL[k]);
    if (!dde) {
        status_printf2("protocol is not DDE");
        signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
    }
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc_matrix(ET_WCHAR8, 0, 0));
}

void sv_quad_install() { monadic_handler_table[CODE_SVQ] = sv_query; }
