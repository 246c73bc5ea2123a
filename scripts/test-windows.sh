#!/usr/bin/env bash
# The Windows stage: builds the project for Windows (scripts/build-windows.sh)
# and runs its tests under Wine with the windows workflow preset, as
#     cmake --workflow --preset windows
# does by hand once Qt for MinGW is built and the regular build configured:
# the Windows build's Qt tests; the package, made from the build into
# build-windows/package/, with the real quorvel.exe from it under Xvfb, its
# resources, its imports from Windows, the installer, its folder and
# signing; the junk-flood benchmark's figures. Each test that needs Wine
# runs in network namespaces and a Wine prefix of its own
# (tests/support/windows/wine_lab.sh); without root it does not run (exit status 77).
# ctest's JUnit report: build/logs/windows.junit.xml.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh
status=0
cmake --workflow --preset windows || status=$?
# Wine's known differences: the checks that detected one and were skipped.
echo "Skipped under Wine, with the reason:"
grep -h '^SKIP ' build-windows/Testing/Temporary/LastTest.log | sed 's/^SKIP *: */  /' || echo "  nothing"
exit $status
