#!/bin/sh
# A development environment drives a headless interpreter over the protocol.
# Usage: nivo_session.sh path/to/tavrel
exec python3 "$(dirname "$0")/nivo_session_test.py" "$1"
