#!/usr/bin/env bash
# Cross-builds the whole project for 64-bit Windows into build-windows/ (the
# windows preset) with MinGW-w64 against the Qt that
# scripts/build-qt-windows.sh makes once per machine (or reuses). The
# native programs the build needs (the icon drawer; the device simulator and
# the window-close request for the tests) come from a native build of the
# needed targets inside it, build-windows/host/ (cmake/windows_cross.cmake).
# Installs nothing: bash scripts/setup.sh build windows does.
set -euo pipefail
cd "$(dirname "$0")/.."
QUORVEL_QT_MINGW=$(bash scripts/build-qt-windows.sh)
export QUORVEL_QT_MINGW
cmake --preset windows
nice -n "${QUORVEL_NICE:-10}" cmake --build --preset windows
