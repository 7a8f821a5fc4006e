// The I-beam services of this subsystem, installed in the dispatcher's table
// on its first use.
#include "ibeam.h"
#include "ibeamx.h"
#include "fnbody.h"
#include "quaddr.h"

void ibeam_settings_install();
void platform_info_ibeam();
void turnaround_ibeam();
void hashed_array_ibeam();
void hex_dump_ibeam();
void tokenise_ibeam();
void run_now();
void xref_ibeam();
void compiler_ibeam();
void function_line_table_install();
void search_text_ibeam();
void dmx_table_install();
void namespace_list_ibeam();
void session_input_ibeam();
void caption_ibeam();
void heap_viewer_connect();

void ibeam_own_services_install() {
    ibeam_settings_install();
    dmx_table_install();
    ibeam_install(2021, caption_ibeam);
    ibeam_install(2005, heap_viewer_connect);
    ibeam_install(4074, platform_info_ibeam);
    ibeam_install(8835, turnaround_ibeam);
    ibeam_install(1500, hashed_array_ibeam);
    ibeam_install(16, hex_dump_ibeam);
    ibeam_install(60, tokenise_ibeam);
    ibeam_install(800, run_now);
    ibeam_install(20, xref_ibeam);
    itix_ibeams_install();
    ibeam_install(400, compiler_ibeam);
    function_line_table_install();
    ibeam_install(4454, search_text_ibeam);
    // the canonical form of a function by name, and the element type's code
    // as the array holds it (no squeeze on the way, as ⎕DR's argument has)
    ibeam_install(180, quad_cr);
    ibeam_install(181, quad_dr_monadic);
    ibeam_install(1400, namespace_list_ibeam);
    ibeam_install(911, session_input_ibeam);
}
