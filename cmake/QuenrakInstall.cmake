# What `cmake --install` puts on a machine: the program quenrak, the shared
# utilities library it links, and what a Linux desktop needs to show and
# start it (the desktop entry, the icon, the software centre's description).
# Tests, benchmarks, examples and the local test service are never
# installed. `cpack -G DEB` in a build folder packs the same files into a
# Debian package whose dependencies dpkg-shlibdeps reads off the binaries.
if(NOT TARGET quenrak)
  return()
endif()
include(GNUInstallDirs)

# The program finds the library beside it, wherever the prefix is.
set_target_properties(quenrak PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
install(TARGETS quenrak RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# No headers are installed, so no link-time name either.
install(TARGETS ZorvelSDK-Depends LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)

set(_quenrak_desktop ${PROJECT_SOURCE_DIR}/packaging/linux)
install(FILES ${_quenrak_desktop}/quenrak.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_quenrak_desktop}/quenrak.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_quenrak_desktop}/quenrak.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The icon's bitmap sizes, rendered from the SVG when the program is built.
find_program(QUENRAK_RSVG_CONVERT rsvg-convert)
if(QUENRAK_RSVG_CONVERT)
  set(_icon_outputs "")
  foreach(_size 16 24 32 48 64 128 256)
    set(_png ${PROJECT_BINARY_DIR}/icons/${_size}x${_size}/quenrak.png)
    add_custom_command(
      OUTPUT ${_png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${_size}x${_size}
      COMMAND ${QUENRAK_RSVG_CONVERT} -w ${_size} -h ${_size} -o ${_png} ${_quenrak_desktop}/quenrak.svg
      DEPENDS ${_quenrak_desktop}/quenrak.svg
      COMMENT "Rendering the ${_size} px icon"
      VERBATIM)
    list(APPEND _icon_outputs ${_png})
    install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
  endforeach()
  add_custom_target(quenrak_icons DEPENDS ${_icon_outputs})
  add_dependencies(quenrak quenrak_icons)
else()
  message(WARNING "rsvg-convert is missing (Debian's librsvg2-bin): only the SVG icon is installed")
endif()

set(CPACK_PACKAGE_NAME quenrak)
set(CPACK_PACKAGE_VENDOR "Quenrak developers")
set(CPACK_PACKAGE_CONTACT "Quenrak developers <maintainers@quenrak.test>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop mail client for the company mail service")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quenrak)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's own library satisfies the program's need of it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_LIBDIR})
# What the program runs rather than links: the desktop's mime tools (the
# web engine's helper process comes with the web engine's own dependencies).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-wqy-microhei")
include(CPack)
