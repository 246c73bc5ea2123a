# CPack's step after the zip (CPACK_POST_BUILD_SCRIPTS of
# packaging/windows/CMakeLists.txt), on the folder it zipped:
#   - the zip's entries in the order of their names: CPack adds them in the
#     order the file system lists the folder, which differs between file
#     systems and machines. The same archive writer as CPack's (cmake -E
#     tar) writes them again, each with its time and permissions, before
#     CPack copies the zip (CPACK_PACKAGE_FILES) to where it belongs;
#   - the installer of the same folder (make_installer.sh), beside the zip,
#     with the same name and -setup.exe.
file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE ${CPACK_TEMPORARY_DIRECTORY} ${CPACK_TEMPORARY_DIRECTORY}/*)
list(SORT entries)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${CPACK_PACKAGE_FILES} --format=zip -- ${entries}
    WORKING_DIRECTORY ${CPACK_TEMPORARY_DIRECTORY} COMMAND_ERROR_IS_FATAL ANY)

set(installer ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}-setup.exe)
execute_process(COMMAND bash ${CPACK_QUORVEL_MAKE_INSTALLER} ${CPACK_TEMPORARY_DIRECTORY}
        ${CPACK_QUORVEL_RELEASE} ${CPACK_QUORVEL_ICON} ${installer}
    COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "CPack: - package: ${installer} generated.")
