#!/bin/sh
# Runs one Windows program under Wine, in a Wine prefix of its own that is
# removed afterwards, so tests never share (or leave behind) registry or files.
# The first start of a fresh prefix takes a while: wineboot sets it up first.
set -eu
prefix="$(mktemp -d "${TMPDIR:-/tmp}/pixcinch-wine.XXXXXX")"
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; rm -rf "$prefix"' EXIT INT TERM
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
status=0
wine "$@" || status=$?
exit "$status"
