# CPack's project configuration (CPACK_PROJECT_CONFIG_FILE), read by cpack
# before it writes the package. CPack stamps the .deb's ar members, tar
# entries and gzip headers with SOURCE_DATE_EPOCH's time when its environment
# has it, else with the time of packaging: the release's time
# (cmake/release.cmake), whatever the environment cpack runs in.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_QUORVEL_SOURCE_DATE_EPOCH})
