#!/bin/sh
# Runs one Windows program under Wine, in a Wine prefix of its own that is
# removed afterwards, so tests never share (or leave behind) registry or files.
# The first start of a fresh prefix takes a while: wineboot sets it up first.
#
# A test has ended, rarely, within a second and without a word while two
# tests started Wine at once, most likely in the prefix's set-up. So a
# set-up that fails shows its log and, being Wine's start and not the
# program under test, is tried once more in a second fresh prefix; the
# program itself runs once, and its status is the answer.
#
# PIXCINCH_WINE_DPI, when set, is the prefix's screen resolution in dots per
# inch (96 is 100 %, 144 is 150 %), as Windows' display scaling sets it.
set -eu
prefix=""
cleanup() {
    if [ -n "$prefix" ]; then
        WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
        rm -rf "$prefix"
    fi
}
trap cleanup EXIT INT TERM
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

boot() {
    prefix="$(mktemp -d "${TMPDIR:-/tmp}/pixcinch-wine.XXXXXX")" || return 1
    export WINEPREFIX="$prefix"
    if wineboot -i >"$prefix.boot.log" 2>&1; then
        rm -f "$prefix.boot.log"
        return 0
    fi
    echo "wine-run.sh: setting up a Wine prefix failed; its log:" >&2
    cat "$prefix.boot.log" >&2
    rm -f "$prefix.boot.log"
    cleanup
    prefix=""
    return 1
}

boot || boot
if [ -n "${PIXCINCH_WINE_DPI:-}" ]; then
    for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
        wine reg add "$key" /v LogPixels /t REG_DWORD /d "$PIXCINCH_WINE_DPI" /f >/dev/null 2>&1
    done
    wineserver -w
fi
status=0
wine "$@" || status=$?
exit "$status"
