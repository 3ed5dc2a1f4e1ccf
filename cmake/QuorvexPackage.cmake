# `cpack -G DEB` in the build folder makes quorvex_<version>_<arch>.deb from the install rules.
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VENDOR "Quorvex Software")
set(CPACK_PACKAGE_CONTACT "Quorvex Software <support@quorvex-software.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video surveillance: cameras, motion detection, recording, alerts")
# Debian wraps the long description below 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
  "Quorvex watches webcams and IP cameras on a grid, detects motion and, when\n\
something moves, records video, takes snapshots, sounds an alarm and sends\n\
e-mail and SMS alerts. A built-in web site shows the cameras in a browser.\n\
With --headless it runs without a window; the package has a systemd unit,\n\
quorvex-headless.service, for that.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
# The build has debugging information; the package does not need it.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME quorvex)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.quorvex-software.example/)
# The shared libraries come from dpkg-shlibdeps. What the program loads at run time without
# linking it is named here: the SVG icon engine (every toolbar icon), adduser for the
# service user. The platform, multimedia and TLS plugins come with the Qt libraries linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, adduser")
# Wayland sessions; ffmpeg serves the demo camera.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, ffmpeg")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
  ${PROJECT_SOURCE_DIR}/packaging/debian/prerm
  ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
