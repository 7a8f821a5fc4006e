// The screen manager's small system names: ⎕SD (the form screen's size),
// ⎕KL (key labels: no key has one).
#include <cstring>
#include "error.h"
#include "heap.h"
#include "root.h"
#include "screenstate.h"
#include "sm_form.h"
#include "sysvars.h"

static const char SRC[] = "smquad";
constexpr uint32_t ERR_FULL_SCREEN = 60;

static void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

// ⎕SD: rows and columns of the form screen, 0 0 without a usable terminal.
static void quad_sd() {
    int32_t v[2] = {0, 0};
    if (screen_init() == 1) v[0] = term_state.screen_rows, v[1] = term_state.screen_cols;
    pocket* p = pocket_alloc(ET_INT32, 1, 2);
    memcpy(pocket_data(p), v, sizeof v);
    squeeze_array(p);
    set_result(p);
}

static pocket* empty_text() { return add_ref(shared_empty_char()); }

// ⎕KL: an empty label for every key asked about.
void quad_kl() {
    pocket* r = as_pocket(Rarg.pocket);
    unsigned rank = pocket_rank(r);
    if (rank > 1) signal_error(ERR_RANK, 0, 0, SRC, 33);
    if (pocket_kind_of(r) != KIND_NESTED_ARRAY) {
        set_result(empty_text());
        return;
    }
    uint64_t n = rank ? pocket_shape(r)[0] : 1;
    temps_node out;
    temps_push(&out, pocket_alloc(ET_NESTED, rank, n));
    word* items = static_cast<word*>(pocket_data(as_pocket(out.pocket)));
    for (uint64_t i = 0; i < (n ? n : 1); i++) items[i] = 0;
    for (uint64_t i = 0; i < (n ? n : 1); i++) {
        pocket* e = empty_text();
        static_cast<word*>(pocket_data(as_pocket(out.pocket)))[i] = as_word(e);
    }
    temps_pop(&out);
    set_result(as_pocket(out.pocket));
}

static const int installed = (niladic_services[NL_SD] = quad_sd, sm_form_install(), 0);
