// Registers the tab, month-calendar, date-time picker, hot-key, animation and
// tooltip classes the first time one is named.
#include "../resources/resources.h"
#include "date_models.h"
#include "hotkey_model.h"
#include "tab_model.h"
#include "tooltip_model.h"

namespace {

const comctl_class MORE_CLASSES[] = {
    {u"SysTabControl32", tab_class_proc, CS_DBLCLKS, IDC_ARROW},
    {u"SysMonthCal32", monthcal_class_proc, CS_DBLCLKS, IDC_ARROW},
    {u"SysDateTimePick32", datetime_class_proc, CS_DBLCLKS, IDC_ARROW},
    {u"msctls_hotkey32", hotkey_class_proc, 0, IDC_ARROW},
    {u"SysAnimate32", animate_class_proc, 0, IDC_ARROW},
    {u"tooltips_class32", tooltip_class_proc, 0, IDC_ARROW},
};

}  // namespace

bool comctl_more_register(const char16_t* name) {
    return comctl_register_class(MORE_CLASSES, sizeof MORE_CLASSES / sizeof *MORE_CLASSES, name);
}
