#!/usr/bin/env bash
# package-windows.sh [FOLDER]
# Writes the Windows packages of the build in build-windows/ into FOLDER
# (dist/ unless given), with CPack as `cpack --preset windows` makes them
# into build-windows/package/ (packaging/windows/CMakeLists.txt says what
# they hold):
#   quorvel-<version>-windows-x64.zip: the program with its DLLs and plugins,
#     stripped, and the licences;
#   quorvel-<version>-windows-x64-setup.exe: the installer of the same files.
# <version> is the release's, the Debian package's (quorvel-release.env
# of the build, cmake/release.cmake). With QUORVEL_SIGNING_CERTIFICATE (a
# PKCS#12 file) and QUORVEL_SIGNING_PASSWORD set, every program and DLL in
# both, the installer and its uninstaller are signed and verified
# (scripts/sign-windows.sh). Packages the Windows build as it is: it builds
# nothing (scripts/build-windows.sh does). Needs the build and windows
# groups (bash scripts/setup.sh build windows). Prints the zip's path, then
# the installer's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --check build windows >&2
out=$(realpath -m "${1:-dist}")
build=$PWD/build-windows
for built in quorvel-release.env CPackConfig.cmake src/app/quorvel.exe; do
    [ -f "$build/$built" ] || {
        echo "package-windows: $build/$built is missing: build Windows first (bash scripts/build-windows.sh)" >&2
        exit 1
    }
done
version=$(. "$build/quorvel-release.env" && echo "$QUORVEL_VERSION")

mkdir -p "$out"
rm -f "$out"/quorvel-*-windows-x64.zip "$out"/quorvel-*-windows-x64-setup.exe
cpack --preset windows -B "$out" >&2
# CPack's staging folder, left where it wrote the packages.
rm -rf "$out/_CPack_Packages"
echo "$out/quorvel-$version-windows-x64.zip"
echo "$out/quorvel-$version-windows-x64-setup.exe"
