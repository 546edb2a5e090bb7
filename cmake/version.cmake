# The build's one record of the project's version and installed layout:
# generated/varlings_build.h, read by every program's --version and by the
# program's search for its data. The version is the one project() names.
include(GNUInstallDirs)

# Where the data lies from the program's directory once installed, as a
# relative path, so an installed tree keeps working when it is moved or
# installed under another prefix (cmake --install --prefix, DESTDIR).
file(RELATIVE_PATH VARLINGS_DATA_FROM_BIN
     ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/varlings)

configure_file(${CMAKE_CURRENT_LIST_DIR}/varlings_build.h.in
               ${CMAKE_BINARY_DIR}/generated/varlings_build.h @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)
