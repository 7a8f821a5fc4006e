#!/bin/sh
# The build's layer check: an include that reaches up a layer stops it, one
# that reaches down passes, whether written with a path or by the core's
# bare name, in quotes or in brackets; no file is let off, those that once reached up among them.
#   layer_check.sh CHECK_SCRIPT
set -u
script=$1
fail=0
tree() { rm -rf t && mkdir -p t/apl/dudav/src t/platform/settings t/gui t/session t/com t/comms t/appmain &&
         printf '#pragma once\n' >t/gui/shown.h &&
         printf '#pragma once\n' >t/apl/dudav/src/pocket.h; }
check() {  # expected-status label
    cmake -DROOT="$PWD/t" -DSTAMP="$PWD/stamp" -P "$script" >out 2>&1
    got=$?
    if [ "$1" = pass ] && [ $got -ne 0 ]; then echo "FAIL $2: refused"; cat out; fail=1; fi
    if [ "$1" = stop ] && { [ $got -eq 0 ] || ! grep -q "reaches up" out; }; then echo "FAIL $2: let through"; cat out; fail=1; fi
}
tree; printf '#include "pocket.h"\n#include "../gui/shown.h"\n' >t/session/a.cpp; check pass "downward includes"
tree; printf '#include "../../../gui/shown.h"\n' >t/apl/dudav/src/a.cpp; check stop "the core reaching the GUI"
tree; printf '#include "shown.h"\n' >t/gui/b.h; printf '#include "../session/c.h"\n' >t/gui/d.cpp
      printf '#pragma once\n' >t/session/c.h; check stop "the GUI reaching the session"
tree; printf '#include "nowhere.h"\n' >t/gui/e.cpp; check pass "a header outside the tree"
# the bracketed form is found through the core's folder, as the compiler finds it
tree; printf '#include <../../../gui/shown.h>\n' >t/apl/dudav/src/a.cpp; check stop "the core reaching the GUI in brackets"
tree; printf '#include <pocket.h>\n#include <string.h>\n#include <sys/stat.h>\n' >t/session/a.cpp
      check pass "bracketed core and system headers"
tree; printf '#include <../../../session/c.h>\n' >t/gui/d.cpp; printf '#pragma once\n' >t/session/c.h
      check stop "the GUI reaching the session in brackets"
# not looked for beside the file: the compiler would not find it there either
tree; printf '#include <../session/c.h>\n' >t/gui/f.cpp; printf '#pragma once\n' >t/session/c.h
      check pass "a bracketed path that only the file's own folder would resolve"
# file, header it reached up to
while read -r file header; do
    tree; printf '#pragma once\n' >"t/$header"; printf '#include "../%s"\n' "$header" >"t/$file"
    case $file in platform/*) printf '#include "../../%s"\n' "$header" >"t/$file" ;; esac
    check stop "$file reaching $header"
done <<EOF
com/host_entry.cpp appmain/app_main.h
gui/grid_clip.cpp comms/clipboard_values.h
gui/message_pretranslate.cpp com/ocx_site.h
platform/settings/ini_store.cpp session/config_lookup.h
session/object_properties_sheet.cpp com/axc_objects.h
session/session_frame.cpp com/text_drop_target.h
EOF
[ $fail -eq 0 ] && echo "layer check: all cases as expected"
exit $fail
