// What the workspace search's GUI filter reads from the GUI object model:
// the class of the object a namespace is, and its displayed type name.
#include "find_objects.h"
#include "workspace_search.h"
#include "nspath.h"
#include "../gui/gui_model.h"

namespace {

// The class number of the object the namespace holds, -1 when none (the
// root and the session namespace are no objects a search lists).
int object_class(pocket* space) {
    if (!space || space == root_namespace() || space == session_namespace()) return -1;
    int n = gui_object_of_space(space);
    return n > 1 ? gui_class_of(n) : -1;
}

size_t type_name(pocket* space, char32_t* out, size_t size) {
    if (!size) return 0;
    int cls = object_class(space);
    const char16_t* name = cls < 0 ? u"Namespace" : cls >= GUI_CLASS_COUNT ? u"Unrecognised object type"
                                                                           : gui_class_name(cls);
    size_t n = 0;
    for (; name && name[n] && n < size; n++) out[n] = name[n];
    return n;
}

}  // namespace

void find_objects_gui_install() {
    search_gui_class_hook = object_class;
    search_gui_type_name_hook = type_name;
}

bool find_objects_gui_class_offered(int cls) {
    if (cls < 0 || cls >= GUI_CLASS_COUNT) return false;
    for (int p = 0; p < GUI_CLASS_COUNT; p++)
        if (gui_may_own(p, cls)) return true;
    return false;
}
