# The Debian package of the five programs: cpack -G DEB in a Release build
# (scripts/package.sh makes one).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME uecs-nodes)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pseudo weather nodes for UECS greenhouse networks")
set(CPACK_PACKAGE_DESCRIPTION
    "Five desktop programs that each make a PC act as one weather sensor of a UECS greenhouse \
network (air temperature, outside solar radiation, wind speed, rainfall, humidity): while \
sending, each broadcasts one CCM message per tick by UDP to port 16520, for testing greenhouse \
controllers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "UECS nodes maintainers <maintainers@uecs-nodes.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# The libraries the programs link come from dpkg-shlibdeps; named here is only
# what they load without linking it: the window's Japanese face (fontconfig
# picks IPA P Gothic, the face the controls ask for first). Qt's X11 platform
# plugin is part of libqt6gui6, which the linked libraries already bring.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-ipafont-gothic)
# The file dialog's and message boxes' own texts in the operator's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
include(CPack)
