# What the Windows cross build takes from the host, checked before anything
# is built (the windows preset includes this file at the end of project()):
#   - Qt for MinGW-w64 (QUORVEL_QT_MINGW, from scripts/build-qt-windows.sh);
#   - the native programs a cross build cannot make, from a native build of
#     the same sources inside this one (host/, QUORVEL_HOST_BUILD):
#     draw_pictures draws the Windows icon, and the tests under Wine use the
#     device simulator, the window-close request and the icon theme's
#     pictures. Only those targets are built there.
# Its tests run under Wine, each in a lab of its own (tests/support/windows/wine_lab.sh).
include_guard(GLOBAL)

# Taken from the environment when it names one, so that a new Qt build is
# picked up by the next configure; kept in the cache otherwise.
set(QUORVEL_QT_MINGW "" CACHE PATH "Qt for MinGW-w64: bash scripts/build-qt-windows.sh prints it")
if(NOT "$ENV{QUORVEL_QT_MINGW}" STREQUAL "")
    set(QUORVEL_QT_MINGW "$ENV{QUORVEL_QT_MINGW}" CACHE PATH "Qt for MinGW-w64: bash scripts/build-qt-windows.sh prints it" FORCE)
endif()
if(NOT EXISTS "${QUORVEL_QT_MINGW}/lib/cmake/Qt6/Qt6Config.cmake")
    message(FATAL_ERROR "The Windows build needs Qt for MinGW-w64, and QUORVEL_QT_MINGW ('${QUORVEL_QT_MINGW}') "
        "names none. Get it (built once per machine, for hours the first time; then it is found at once) "
        "and configure again:\n"
        "    bash scripts/setup.sh build windows\n"
        "    export QUORVEL_QT_MINGW=$(bash scripts/build-qt-windows.sh)\n"
        "    cmake --preset windows")
endif()
list(APPEND CMAKE_PREFIX_PATH ${QUORVEL_QT_MINGW})
list(APPEND CMAKE_FIND_ROOT_PATH ${QUORVEL_QT_MINGW})

# The native build: configured and built by this build (ExternalProject), with
# the host's compiler and Qt, the same build type and the same compiler
# cache; the benchmarks are left out, since none of them is needed here.
include(ExternalProject)
set(QUORVEL_HOST_BUILD ${CMAKE_BINARY_DIR}/host)
set(QUORVEL_HOST_DRAW_PICTURES ${QUORVEL_HOST_BUILD}/resources/draw_pictures)
set(QUORVEL_HOST_SIMULATOR ${QUORVEL_HOST_BUILD}/tools/quorvel-sim)
set(QUORVEL_HOST_SEND_CLOSE ${QUORVEL_HOST_BUILD}/tests/send_close_request)
set(QUORVEL_HOST_ICONS ${QUORVEL_HOST_BUILD}/resources/hicolor)
ExternalProject_Add(quorvel_host_programs
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${QUORVEL_HOST_BUILD}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DQUORVEL_BENCH=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${QUORVEL_HOST_BUILD}
                  --target draw_pictures quorvel-sim send_close_request quorvel_icons
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${QUORVEL_HOST_DRAW_PICTURES} ${QUORVEL_HOST_SIMULATOR} ${QUORVEL_HOST_SEND_CLOSE}
    INSTALL_COMMAND ""
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON)

# CPack packages the build as it is (the windows workflow's package step
# comes after its build step), without building every test first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Every test that needs Wine runs in a lab of its own (QUORVEL_IN_WINE_LAB,
# the command before the test's); a Qt test with devices answering its port,
# and Qt's and MinGW's DLLs found through the folders given to
# run-under-wine.sh (the Windows package takes them from there too).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
    OUTPUT_VARIABLE QUORVEL_MINGW_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
cmake_path(GET QUORVEL_MINGW_RUNTIME PARENT_PATH QUORVEL_MINGW_RUNTIME)
set(QUORVEL_IN_WINE_LAB ${PROJECT_SOURCE_DIR}/tests/support/windows/wine_lab.sh --prefix ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVEL_IN_WINE_LAB} --devices ${QUORVEL_HOST_SIMULATOR}
    ${PROJECT_SOURCE_DIR}/scripts/run-under-wine.sh
    "${QUORVEL_QT_MINGW}/bin:${QUORVEL_MINGW_RUNTIME}:/usr/${QUORVEL_MINGW_TRIPLE}/lib")

# ctest keeps only the first 1024 bytes of what a passed test printed in its
# JUnit report, and scripts/test-windows.sh reads the checks that Wine's
# known differences skipped from there, often further on.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/CTestCustom.cmake
    CONTENT "set(CTEST_CUSTOM_MAXIMUM_PASSED_TEST_OUTPUT_SIZE 1048576)\n")
