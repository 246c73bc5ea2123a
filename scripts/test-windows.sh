#!/usr/bin/env bash
# The Windows stage: builds the project for Windows (scripts/build-windows.sh)
# and runs its tests under Wine with the windows workflow preset, as
#     cmake --workflow --preset windows
# does by hand once Qt for MinGW is built: the Windows build's Qt tests; the
# package, made by CPack from the build into build-windows/package/ (the
# workflow's package step), with the real quorvel.exe from it under Xvfb,
# its resources, its imports from Windows, the installer, its folder,
# signing, and a second build that must make the same package; the
# junk-flood benchmark's figures. Each test that needs Wine runs in network
# namespaces and a Wine prefix of its own (tests/support/windows/wine_lab.sh);
# without root it does not run (exit status 77). ctest's JUnit report:
# build-windows/windows.junit.xml.
set -euo pipefail
cd "$(dirname "$0")/.."
# On a miss of the compiler cache (keyed on paths relative to the checkout:
# CMakeLists.txt) the header list comes from the compiler's own dependency
# output, as scripts/test.sh has it.
export CCACHE_DEPEND=true
bash scripts/build-windows.sh
status=0
# The stage's package is the unsigned one: the signing test makes its own.
QUORVEL_SIGNING_CERTIFICATE= cmake --workflow --preset windows || status=$?
# Wine's known differences: the checks that detected one and were skipped
# (Qt's SKIP lines in what the tests printed).
report=build-windows/windows.junit.xml
echo "Skipped under Wine, with the reason:"
if [ -f "$report" ]; then
    . tests/support/junit.sh
    skipped=$(junit_names "$report" run fail | while read -r name; do
        junit_output "$report" "$name" | sed -n 's/^SKIP *: */  /p'
    done)
    echo "${skipped:-  nothing}"
else
    echo "  not known: ctest wrote no report ($report)"
fi
exit $status
