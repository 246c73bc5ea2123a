# How every test and benchmark is added (tests/, bench/): quorvel_add_test,
# the one place that gives each its labels, timeout and not-run status.
include_guard(GLOBAL)

# The exit status of a test or benchmark that cannot run here (no root for
# its namespaces, a tool missing): every test's SKIP_RETURN_CODE, so that
# ctest reports it as "Not Run" (tests/support/not_run.h and not_run.sh
# exit with it).
set(QUORVEL_NOT_RUN_STATUS 77)

# The sanitizers' options, for the programs of a sanitizer build that a
# test runs (quorvel_add_test gives them to those it builds). Qt is not
# built with ThreadSanitizer: without ignore_noninstrumented_modules its own
# threads (QtTest's watchdog) show up as races in every tsan test.
set(QUORVEL_SANITIZER_ENVIRONMENT
    TSAN_OPTIONS=ignore_noninstrumented_modules=1
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp)

if(WIN32)
    # What each test of the Windows package (QUORVEL_WINDOWS_ZIP and
    # QUORVEL_WINDOWS_INSTALLER, cmake/release.cmake) asks for: the package
    # checked first, and the tests one at a time, each in a Wine lab of its own.
    set(QUORVEL_WINDOWS_PACKAGE_TEST FIXTURES_REQUIRED windows_package RUN_SERIAL TIMEOUT 600)
endif()

# quorvel_add_test(<name> LABELS <label>... [TIMEOUT <seconds>]
#                  {SOURCES <file>... [LIBS <library>...] | COMMAND <argument>...}
#                  [ENVIRONMENT <name>=<value>...] [RUN_SERIAL] [RESOURCE_LOCK <lock>...]
#                  [FIXTURES_SETUP <fixture>...] [FIXTURES_REQUIRED <fixture>...])
# The test <name>. With SOURCES it runs the program <name> built from them,
# a Qt test or a benchmark: linked with QtTest and not_run.h, offscreen,
# with the sanitizers' options. With COMMAND it runs that. Every test gets
# a timeout (300 s unless given) and QUORVEL_NOT_RUN_STATUS as the status
# that says it could not run here.
# Labels pick which builds and presets run a test:
#   core    - also in the AddressSanitizer/UndefinedBehaviorSanitizer build
#   tsan    - also in the ThreadSanitizer build
#   net     - makes its own network namespaces (needs root)
#   ui      - needs Qt Widgets, offscreen
#   app     - the real program, in namespaces of its own (needs root)
#   fuzz    - a bounded libFuzzer run (the asan build)
#   package - checks a package: the Debian one only in the package build
#             (QUORVEL_PACKAGE_TESTS), so that no other test run installs
#             it; the Windows one in the windows build
#   tooling - checks the test tooling itself (tests/tooling)
#   bench   - a benchmark (bench/); only the bench test preset runs them
# QUORVEL_TESTS_LABELLED disables the tests without that label and keeps
# their programs out of the build's all target (the tsan preset: tsan).
function(quorvel_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "RUN_SERIAL" "TIMEOUT"
        "LABELS;SOURCES;LIBS;COMMAND;ENVIRONMENT;RESOURCE_LOCK;FIXTURES_SETUP;FIXTURES_REQUIRED")
    if(NOT ARG_LABELS OR ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "quorvel_add_test(${name}): LABELS are required; not understood: ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if((ARG_SOURCES AND ARG_COMMAND) OR NOT (ARG_SOURCES OR ARG_COMMAND))
        message(FATAL_ERROR "quorvel_add_test(${name}): give either SOURCES or COMMAND")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set(disabled OFF)
    if(QUORVEL_TESTS_LABELLED AND NOT QUORVEL_TESTS_LABELLED IN_LIST ARG_LABELS)
        set(disabled ON)
    endif()

    if(ARG_SOURCES)
        add_executable(${name} ${ARG_SOURCES})
        target_link_libraries(${name} PRIVATE Qt6::Test not_run ${ARG_LIBS})
        quorvel_warnings(${name})
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ${disabled})
        set(ARG_COMMAND ${name})
        list(PREPEND ARG_ENVIRONMENT QT_QPA_PLATFORM=offscreen ${QUORVEL_SANITIZER_ENVIRONMENT})
    endif()

    add_test(NAME ${name} COMMAND ${ARG_COMMAND})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
        SKIP_RETURN_CODE ${QUORVEL_NOT_RUN_STATUS})
    foreach(property ENVIRONMENT RESOURCE_LOCK FIXTURES_SETUP FIXTURES_REQUIRED)
        if(ARG_${property})
            set_tests_properties(${name} PROPERTIES ${property} "${ARG_${property}}")
        endif()
    endforeach()
    if(ARG_RUN_SERIAL)
        set_tests_properties(${name} PROPERTIES RUN_SERIAL ON)
    endif()
    if(disabled)
        set_tests_properties(${name} PROPERTIES DISABLED ON)
    endif()
endfunction()
