// The niladic names read through the mapping in force (⎕AV, ⎕Á) and ⎕NULL,
// the null object every workspace keeps among its shared constants.
#include "quadav.h"
#include "heap.h"
#include "quadavu.h"
#include "root.h"
#include "structural.h"

// Position in the shared-constant list of the null namespace.
constexpr int SC_NULL_OBJECT = 8;
// ⎕Á: the 26 positions of the accented capitals in ⎕AV.
constexpr unsigned ACCENTED_FIRST = 97, ACCENTED_COUNT = 26;

static void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

void quad_av() {
    pocket* v = pocket_alloc(ET_WCHAR32, 1, AVU_SIZE);
    const uint32_t* codes = static_cast<const uint32_t*>(pocket_data(as_pocket(avu_current_codes())));
    uint32_t* d = static_cast<uint32_t*>(pocket_data(v));
    for (unsigned i = 0; i < AVU_SIZE; i++) d[i] = codes[i];
    set_result(v);
}

void quad_accented_letters() {
    pocket* v = pocket_alloc(ET_WCHAR32, 1, ACCENTED_COUNT);
    temps_node hold;
    temps_push(&hold, v);
    const avu_table_record* r = avu_stack_push();
    uint32_t* d = static_cast<uint32_t*>(pocket_data(as_pocket(hold.pocket)));
    for (unsigned i = 0; i < ACCENTED_COUNT; i++) d[i] = r->codes[ACCENTED_FIRST + i];
    avu_stack_pop();
    temps_pop(&hold);
    v = as_pocket(hold.pocket);
    squeeze_array(v);
    set_result(v);
}

void quad_null() { set_result(add_ref(shared_constant(SC_NULL_OBJECT))); }
