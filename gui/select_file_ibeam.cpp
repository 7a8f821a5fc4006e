// I-beam 10001: a file name chosen in the resource library's themed file
// box. Without the library's entry the name given comes back unchosen, with 0.
#include "error.h"
#include "gui_model.h"
#include "ibeam.h"
#include "select_file_ibeam.h"
#include "text_cut.h"

select_file_entry themed_select_file = nullptr;

namespace {

constexpr int NAME_UNITS = 260;   // the box's buffer, the terminator counted

void themed_select_file_ibeam() {
    char16_t name[NAME_UNITS];
    text16_cut(Rarg.pocket, name, NAME_UNITS - 1);
    bool monadic = !is_pocket_word(Larg.pocket);
    long chosen = themed_select_file ? themed_select_file(monadic ? 1 : 0, 0, name, NAME_UNITS, 0) : 0;
    name[NAME_UNITS - 1] = 0;
    temps_node out;
    temps_push(&out, pocket_alloc(ET_NESTED, 1, 2));
    gui_items(out.pocket)[0] = as_word(int_scalar_from_i64(chosen));
    gui_items(out.pocket)[1] = as_word(add_ref(shared_zero()));
    pocket* text = gui_text_value(name);
    release_slot(&gui_items(out.pocket)[1]);
    gui_items(out.pocket)[1] = as_word(text);
    temps_pop(&out);
    release_register(Rslt);
    Rslt.pocket = out.pocket;
}

}  // namespace

void select_file_ibeam_install() { ibeam_install(10001, themed_select_file_ibeam); }
