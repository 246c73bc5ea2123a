#!/usr/bin/env bash
# Builds the program for the Debian package (the package preset,
# build-package/: Release with Debian's hardening flags), packages it with
# CPack (the package preset: build-package/packages/; the Depends line comes
# from dpkg-shlibdeps) and copies the package to
# dist/quorvel_<version>_amd64.deb. Prints its size, its Depends line and,
# last, its path. The version rule is in cmake/release.cmake. Needs the build
# and package groups (bash scripts/setup.sh build package).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --check build package
cmake --preset package >/dev/null
cmake --build --preset package
. build-package/quorvel-release.env
built=build-package/packages/quorvel_${QUORVEL_VERSION}_amd64.deb
rm -f build-package/packages/quorvel_*.deb dist/quorvel_*.deb
cpack --preset package >/dev/null
mkdir -p dist
package=dist/$(basename "$built")
cp "$built" "$package"
echo "$(stat -c %s "$package") bytes"
dpkg-deb -f "$package" Depends | sed 's/^/Depends: /'
echo "$package"
