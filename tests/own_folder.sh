#!/bin/sh
# Runs a test command in a folder of its own: TMPDIR, HOME and the XDG
# folders point into it, so that what the test and the programs it starts
# write there (saved files, settings, the registry's store, dumps, sockets)
# meets no other test and no later run. The folder goes when the command
# ends; its exit status is the command's. The command runs in the folder's
# "work" folder, so that a core file or any other file a failing run writes
# in the current folder goes with it.
#
#   own_folder.sh COMMAND [ARGUMENT...]
set -u
base=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-test.XXXXXX") || exit 2
trap 'rm -rf "$base"; exit 130' INT
trap 'rm -rf "$base"; exit 143' TERM
trap 'rm -rf "$base"; exit 129' HUP
mkdir "$base/tmp" "$base/home" "$base/config" "$base/run" "$base/work" || exit 2
export TMPDIR="$base/tmp" HOME="$base/home" XDG_CONFIG_HOME="$base/config" XDG_RUNTIME_DIR="$base/run" \
    XDG_CACHE_HOME="$base/home/.cache" XDG_DATA_HOME="$base/home/.local/share" \
    XDG_STATE_HOME="$base/home/.local/state"
(cd "$base/work" && exec "$@")
status=$?
rm -rf "$base"
exit $status
