#!/bin/sh
# The terminal session with its frame and pane on the window layer: ⍳1e6
# displayed from Enter until the next prompt is painted, against CPython
# printing the same lines into a pseudo-terminal, in the same run; the ratio
# is printed. The session's measurement is session_pty.sh's.
# Usage: bench/compare_python_session.sh [path to tavrel]
exec "$(dirname "$0")/session_pty.sh" "${1:-build/tavrel}"
