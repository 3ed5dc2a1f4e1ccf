# The installed layout around bin/quorvex (its data files are installed by src/app):
#   share/quorvex/            translations when built, the demo camera and its stream script
#   share/applications/, share/metainfo/, share/icons/hicolor/, share/mime/packages/
#   share/man/man1/quorvex.1.gz, share/doc/quorvex/ (copyright, changelog.gz)
#   lib/systemd/system/quorvex-headless.service
if(NOT QV_APP)
  return()
endif()

set(QV_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(QV_METAINFO_ID example.quorvex_software.Quorvex)

# transl.dt: built by the `transl` target and installed to share/quorvex there (OPTIONAL: the
# program works without it, in English).
include(Translations)

install(FILES ${PROJECT_SOURCE_DIR}/demo/demo.cams DESTINATION share/quorvex/demo)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/demo-stream DESTINATION share/quorvex/demo)

install(FILES ${QV_PACKAGING_DIR}/quorvex.desktop DESTINATION share/applications)
install(FILES ${QV_PACKAGING_DIR}/${QV_METAINFO_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${QV_PACKAGING_DIR}/quorvex-mime.xml DESTINATION share/mime/packages
  RENAME quorvex.xml)
install(FILES ${PROJECT_SOURCE_DIR}/src/ui/icons/svg/quorvex.svg
  DESTINATION share/icons/hicolor/scalable/apps)
install(DIRECTORY ${QV_PACKAGING_DIR}/icons/hicolor/ DESTINATION share/icons/hicolor
  FILES_MATCHING PATTERN "*.png")

# Debian wants man pages compressed; -n keeps the archive free of time stamps.
find_program(QV_GZIP gzip REQUIRED)
set(QV_MAN_GZ ${PROJECT_BINARY_DIR}/packaging/quorvex.1.gz)
add_custom_command(OUTPUT ${QV_MAN_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${QV_GZIP} -9nc ${QV_PACKAGING_DIR}/quorvex.1 > ${QV_MAN_GZ}
  DEPENDS ${QV_PACKAGING_DIR}/quorvex.1 VERBATIM)
add_custom_target(qv_man_page ALL DEPENDS ${QV_MAN_GZ})
install(FILES ${QV_MAN_GZ} DESTINATION share/man/man1)

# Debian's documentation folder: the machine-readable copyright file and the changelog, which
# names the version this project builds (dpkg and lintian compare the two).
file(STRINGS ${QV_PACKAGING_DIR}/debian/changelog qv_changelog_top LIMIT_COUNT 1)
if(NOT qv_changelog_top MATCHES "^quorvex \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog starts with \"${qv_changelog_top}\"; "
    "its first entry must be for version ${PROJECT_VERSION}")
endif()
set(QV_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${QV_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${QV_GZIP} -9nc ${QV_PACKAGING_DIR}/debian/changelog > ${QV_CHANGELOG_GZ}
  DEPENDS ${QV_PACKAGING_DIR}/debian/changelog VERBATIM)
add_custom_target(qv_changelog ALL DEPENDS ${QV_CHANGELOG_GZ})
install(FILES ${QV_PACKAGING_DIR}/debian/copyright ${QV_CHANGELOG_GZ} DESTINATION share/doc/quorvex)

# The unit names the program by its absolute path, which is only known at install time
# (cpack installs to /usr below a staging DESTDIR, cmake --install to its --prefix).
install(CODE "
  file(READ \"${QV_PACKAGING_DIR}/quorvex-headless.service.in\" qv_unit)
  string(REPLACE \"@QV_BINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/bin\" qv_unit \"\${qv_unit}\")
  set(qv_unit_file \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/quorvex-headless.service\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${qv_unit_file}\")
  file(WRITE \"\$ENV{DESTDIR}\${qv_unit_file}\" \"\${qv_unit}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${qv_unit_file}\")
")
