// The extended I-beams whose work is an embedded dfn: 9039 ({⍳⍵} after
// reading the index origin) and 9041 (choose-indexing by index tuples).
#include "ibeamx.h"
#include "ibeamx_args.h"
#include "util.h"

namespace {
// Until the dfn runner is part of the build these answer as not supported.
[[noreturn]] void not_yet(int n) { signal_error(ERR_DOMAIN, 61, 0, "ibeamx", __LINE__, n); }
}  // namespace

void ibeamx_iota() {
    (void)index_origin();
    not_yet(9039);
}

void ibeamx_choose_index() { not_yet(9041); }
