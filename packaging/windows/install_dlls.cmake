# Installs, beside quorvel.exe, every DLL that the program or a plugin
# installed with it imports, directly or through another DLL, found in
# QUORVEL_DLL_FOLDERS (Qt's and MinGW's); with --strip (as CPack installs)
# strips them and the plugins. The other DLLs they import are Windows' own;
# a DLL that is neither fails the install. Run by cmake_install.cmake
# (packaging/windows/CMakeLists.txt), which sets QUORVEL_DLL_FOLDERS,
# QUORVEL_DLL_LINKS (a folder of its own), QUORVEL_OBJDUMP and QUORVEL_STRIP.
set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

# CMake looks a Windows DLL up by its name in lower case, as on Windows'
# case-blind file systems; here Qt6Core.dll would not be found as
# qt6core.dll. So it looks in a folder of links named in lower case, the
# first folder's DLL for a name that several hold.
file(REMOVE_RECURSE "${QUORVEL_DLL_LINKS}")
file(MAKE_DIRECTORY "${QUORVEL_DLL_LINKS}")
foreach(dll_folder IN LISTS QUORVEL_DLL_FOLDERS)
    file(GLOB candidates "${dll_folder}/*.dll")
    foreach(candidate IN LISTS candidates)
        cmake_path(GET candidate FILENAME name)
        string(TOLOWER "${name}" name)
        if(NOT EXISTS "${QUORVEL_DLL_LINKS}/${name}")
            file(CREATE_LINK "${candidate}" "${QUORVEL_DLL_LINKS}/${name}" SYMBOLIC)
        endif()
    endforeach()
endforeach()

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${QUORVEL_OBJDUMP})
file(GLOB plugins "${folder}/platforms/*.dll" "${folder}/styles/*.dll")
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES "${folder}/quorvel.exe"
    MODULES ${plugins}
    DIRECTORIES "${QUORVEL_DLL_LINKS}"
    PRE_EXCLUDE_REGEXES "^api-ms-win-" "^ext-ms-win-"
        "^(advapi32|authz|comdlg32|d3d11|d3d9|dwmapi|dxgi|gdi32|imm32|kernel32|mpr|msvcrt|netapi32|ole32|oleaut32)\\.dll$"
        "^(shcore|shell32|shlwapi|user32|userenv|uxtheme|version|winmm|ws2_32|wtsapi32)\\.dll$"
    RESOLVED_DEPENDENCIES_VAR links
    UNRESOLVED_DEPENDENCIES_VAR unknown)
if(unknown)
    message(FATAL_ERROR "Neither Windows' own nor in ${QUORVEL_DLL_FOLDERS}: ${unknown}")
endif()
set(dlls)
foreach(link IN LISTS links)
    file(REAL_PATH "${link}" dll)
    list(APPEND dlls "${dll}")
endforeach()
file(INSTALL ${dlls} DESTINATION "${folder}" TYPE SHARED_LIBRARY)
# CMake strips the program it installs, but neither these nor the plugins.
if(CMAKE_INSTALL_DO_STRIP)
    foreach(dll IN LISTS dlls)
        cmake_path(GET dll FILENAME name)
        execute_process(COMMAND ${QUORVEL_STRIP} "${folder}/${name}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    foreach(plugin IN LISTS plugins)
        execute_process(COMMAND ${QUORVEL_STRIP} "${plugin}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
endif()
