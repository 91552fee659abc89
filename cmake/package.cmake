# The Debian package of the five programs: cpack -G DEB in a Release build
# (scripts/package.sh makes one).
include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)
set(NODES_PACKAGE uecs-nodes)
set(NODES_PACKAGE_MAINTAINER "UECS nodes maintainers <maintainers@uecs-nodes.invalid>")
# Made anew at every configure (scripts/package.sh and the test command
# configure before they build), so a package of newer sources sorts higher.
nodes_package_source(NODES_PACKAGE ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION})
message(STATUS "${NODES_PACKAGE} ${NODES_PACKAGE_VERSION}")

# What every Debian package carries in its doc folder, installed by
# cmake --install too: the changelog (gzip -9n, no name or time in it, so
# that equal sources give equal bytes) and the copyright file.
set(NODES_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${NODES_PACKAGE})
find_program(NODES_GZIP gzip REQUIRED)
set(doc ${CMAKE_BINARY_DIR}/package-doc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${doc}/changelog @ONLY)
add_custom_command(OUTPUT ${doc}/changelog.gz
    COMMAND ${NODES_GZIP} -9 -n -k -f changelog
    DEPENDS ${doc}/changelog
    WORKING_DIRECTORY ${doc}
    VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${doc}/changelog.gz)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${doc}/copyright @ONLY)
install(FILES ${doc}/changelog.gz ${doc}/copyright DESTINATION ${NODES_PACKAGE_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${NODES_PACKAGE})
set(CPACK_PACKAGE_VERSION ${NODES_PACKAGE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pseudo weather nodes for UECS greenhouse networks")
# One line each in the control file, which shows them 80 columns wide.
set(CPACK_PACKAGE_DESCRIPTION "\
Five desktop programs that each make a PC act as one weather sensor of a UECS
greenhouse network (air temperature, outside solar radiation, wind speed,
rainfall, humidity): while sending, each broadcasts one CCM message per tick
by UDP to port 16520, for testing greenhouse controllers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${NODES_PACKAGE_MAINTAINER})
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
