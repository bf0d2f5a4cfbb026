#!/bin/sh
# Stands in for the desktop's mail and web programs in the Windows tests:
# writes down its arguments, one a line, and opens nothing.
printf '%s\n' "$@" >> "${PIXCINCH_DESKTOP_STUB_LOG:-/dev/null}"
