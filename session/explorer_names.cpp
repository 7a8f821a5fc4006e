// The workspace explorer's name checks: name comparison, the question before
// a name is overwritten, and the error hook of the switch to global values.
#include "explorer_names.h"
#include "names.h"
#include "nspath.h"
#include "text.h"

int (*explorer_confirm_dialog_hook)(void* owner, const char16_t* name, const char16_t* other) = nullptr;
jmp_buf global_scope_recovery_point;

int explorer_name_compare(const char16_t* a, const char16_t* b) {
    int c = (a[0] == u'\u2395' && b[0] == u'\u2395') ? str16_compare_nocase(a + 1, b + 1) : str16_compare(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int explorer_confirm_replace(const char16_t* destination, const char16_t* source) {
    pocket* node = lookup_name_text(destination, str16_length(destination), ET_WCHAR16, 0);
    if (!node || sn_class(node) == NC_UNDEFINED) return 1;
    if (!explorer_confirm_dialog_hook) return -1;  // no dialog: this object is left alone
    return explorer_confirm_dialog_hook(nullptr, destination, source);
}

void global_scope_error_hook(uint32_t error_number) {
    longjmp(global_scope_recovery_point, int(error_number ? error_number : 1));
}
