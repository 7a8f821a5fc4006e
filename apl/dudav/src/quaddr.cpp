// Monadic ⎕DR: the conversion code of an array's element type.
#include "quaddr.h"
#include "root.h"

// By element type; anything that is not a simple array reports the nested code.
static const int32_t dr_code_table[16] = {82, 11, 83, 163, 323, 645, 326, 80, 160, 320, 1289, -1, 1287, 643, 0, 0};

void quad_dr_monadic() {
    word w = Rarg.pocket;
    int32_t code = 326;
    if (is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_SIMPLE_ARRAY) code = dr_code_table[pocket_type(as_pocket(w))];
    pocket* r = scalar_int_array(code);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}
