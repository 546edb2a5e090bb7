# Installation: `cmake --install` (and `make install PREFIX=...`) lays the
# build out the way a Linux program is laid out under its prefix:
#   bin/                          the program and the command-line tools
#   share/varlings/               data.dat, the sample scenes (scenes/), and
#                                 whatever the build puts under
#                                 build/share/varlings/ (effect projects)
#   share/applications/           the desktop entry
#   share/icons/hicolor/...       the icon, made by varlings-data
#   share/man/man1/               a manual page for every installed program
#   share/doc/varlings/           README, changelog and copyright
# The program looks for its data beside itself first, then in share/varlings
# (see base/datadir.cpp), so both build/bin and an installed tree work.
#
# The installed programs are found rather than listed: every executable
# defined in app/, content/ and in a folder under tools/. Each of them needs
# a manual page man/NAME.1; a missing one is reported here and fails the
# manual-page test.

set(VARLINGS_INSTALLED_PROGRAMS)
file(GLOB VARLINGS_TOOL_DIRS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tools/*)
foreach(dir ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/content ${VARLINGS_TOOL_DIRS})
  if(NOT EXISTS ${dir}/CMakeLists.txt)
    continue()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND VARLINGS_INSTALLED_PROGRAMS ${target})
    endif()
  endforeach()
endforeach()

install(TARGETS ${VARLINGS_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/bin/data.dat DESTINATION ${CMAKE_INSTALL_DATADIR}/varlings)
# The 3D scene engine's sample scenes, which the build makes beside the tools.
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/scenes DESTINATION ${CMAKE_INSTALL_DATADIR}/varlings
        OPTIONAL)
# The build's share/ tree: the icon, and sample data when the build makes it.
install(DIRECTORY ${CMAKE_BINARY_DIR}/share/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}
        OPTIONAL)
install(FILES ${CMAKE_SOURCE_DIR}/dist/varlings.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)

# file.gz from file, compressed the way Debian wants (best, no name or time).
function(varlings_gzip file)
  add_custom_command(
    OUTPUT ${file}.gz
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$1.gz\"" gzip ${file}
    DEPENDS ${file}
    VERBATIM)
endfunction()

# Manual pages: written as roff in man/ (readable as they are, with
# "man ./man/varlings.1"), the version added to the title line's "varlings",
# compressed.
set(VARLINGS_MAN_PAGES)
foreach(program IN LISTS VARLINGS_INSTALLED_PROGRAMS)
  set(source ${CMAKE_SOURCE_DIR}/man/${program}.1)
  if(NOT EXISTS ${source})
    message(WARNING "${program} is installed but has no manual page man/${program}.1")
    continue()
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} roff)
  string(REGEX REPLACE "^(\\.TH [^\n]*)\"varlings\"" "\\1\"varlings ${PROJECT_VERSION}\""
         roff "${roff}")
  file(CONFIGURE OUTPUT ${page} CONTENT "${roff}" @ONLY)
  varlings_gzip(${page})
  list(APPEND VARLINGS_MAN_PAGES ${page}.gz)
endforeach()
add_custom_target(varlings-man-pages ALL DEPENDS ${VARLINGS_MAN_PAGES})
install(FILES ${VARLINGS_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian changelog is compressed as Debian wants it; its newest entry
# carries the project's version.
configure_file(${CMAKE_SOURCE_DIR}/dist/changelog ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
varlings_gzip(${CMAKE_BINARY_DIR}/doc/changelog)
add_custom_target(varlings-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz ${CMAKE_SOURCE_DIR}/dist/copyright
        ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Everything the install rules take, without the tests and benchmarks:
# "make install" and "make deb" build only this, and installing does not
# build the whole tree first.
add_custom_target(varlings-installable DEPENDS ${VARLINGS_INSTALLED_PROGRAMS} varlings-data-pack
                  varlings-man-pages varlings-changelog)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
