# What every package and the Windows program's version resource say of the
# release, worked out here and nowhere else:
#   QUORVEL_VERSION       the packages' version
#   QUORVEL_FILE_VERSION  four dot-separated numbers (Windows' version
#                         resources and the installer's VIProductVersion)
#   QUORVEL_PUBLISHER     who publishes the program
#   QUORVEL_SOURCE_DATE_EPOCH  the time every built file carries (seconds
#                         since 1970): SOURCE_DATE_EPOCH from the environment,
#                         else the commit's time; tools that stamp a time
#                         (CPack, binutils' strip of the Windows files) take
#                         it, so builds of one commit give the same bytes
#   QUORVEL_PACKAGE_DATE  that time as the Debian changelog writes it
#   QUORVEL_WINDOWS_ZIP, QUORVEL_WINDOWS_INSTALLER  the Windows packages
# Every configure writes all but the date to <build folder>/quorvel-release.env,
# which the scripts that package source (the epoch as QUORVEL_SOURCE_DATE_EPOCH).
#
# The version: the project() version when HEAD carries the release tag v<version> (or when
# there is no git checkout, as in a source tarball); otherwise
# <version>+git<commit date>.<short hash>, which Debian orders after the
# release <version> and before the next one, and which names the commit.

set(QUORVEL_PUBLISHER "Quorvel maintainers")

find_package(Git QUIET)
set(QUORVEL_VERSION ${PROJECT_VERSION})
set(QUORVEL_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --exact-match --match v${PROJECT_VERSION} HEAD
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE untagged OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cd%n%h%n%ct --date=format:%Y%m%d
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE head_commit
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(head_commit)
        string(REPLACE "\n" ";" head_commit "${head_commit}")
        list(GET head_commit 0 commit_day)
        list(GET head_commit 1 commit_hash)
        if(QUORVEL_SOURCE_DATE_EPOCH STREQUAL "")
            list(GET head_commit 2 QUORVEL_SOURCE_DATE_EPOCH)
        endif()
        if(untagged)
            set(QUORVEL_VERSION ${PROJECT_VERSION}+git${commit_day}.${commit_hash})
        endif()
    endif()
endif()
# Without either (a source tarball built without SOURCE_DATE_EPOCH): now.
if(QUORVEL_SOURCE_DATE_EPOCH STREQUAL "")
    string(TIMESTAMP QUORVEL_SOURCE_DATE_EPOCH %s UTC)
endif()
if(NOT QUORVEL_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${QUORVEL_SOURCE_DATE_EPOCH}', not seconds since 1970")
endif()
# string(TIMESTAMP) writes SOURCE_DATE_EPOCH's time when the environment has
# it; the tools this configure runs after here see it too.
set(ENV{SOURCE_DATE_EPOCH} ${QUORVEL_SOURCE_DATE_EPOCH})
string(TIMESTAMP QUORVEL_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

# The project() version's numbers, padded with zeros to four (1.0 is 1.0.0.0).
set(QUORVEL_FILE_VERSION ${PROJECT_VERSION_MAJOR})
foreach(number MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${number}}" STREQUAL "")
        string(APPEND QUORVEL_FILE_VERSION .0)
    else()
        string(APPEND QUORVEL_FILE_VERSION .${PROJECT_VERSION_${number}})
    endif()
endforeach()

# The Windows packages, as cpack --preset windows writes them into the
# build's package/ folder (packaging/windows), where its tests take them.
set(QUORVEL_WINDOWS_PACKAGE_NAME quorvel-${QUORVEL_VERSION}-windows-x64)
set(QUORVEL_WINDOWS_PACKAGE ${CMAKE_BINARY_DIR}/package)
set(QUORVEL_WINDOWS_ZIP ${QUORVEL_WINDOWS_PACKAGE}/${QUORVEL_WINDOWS_PACKAGE_NAME}.zip)
set(QUORVEL_WINDOWS_INSTALLER ${QUORVEL_WINDOWS_PACKAGE}/${QUORVEL_WINDOWS_PACKAGE_NAME}-setup.exe)

# Only rewritten when it changes: nothing that depends on it rebuilds for nothing.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/quorvel-release.env CONTENT [[
QUORVEL_VERSION=@QUORVEL_VERSION@
QUORVEL_FILE_VERSION=@QUORVEL_FILE_VERSION@
QUORVEL_PUBLISHER='@QUORVEL_PUBLISHER@'
QUORVEL_SOURCE_DATE_EPOCH=@QUORVEL_SOURCE_DATE_EPOCH@
]] @ONLY)
