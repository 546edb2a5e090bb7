# `make deb`: a Debian package of the installed tree, made by CPack.
#
# The package installs under /usr (never /usr/local) with stripped programs.
# Its dependencies are the shared libraries the programs link, found by
# dpkg-shlibdeps, and the libraries the window code opens at run time
# (libGL, libGLU), which no linker sees and are therefore named here.
# ffmpeg (to turn captured frames into a video) and the DejaVu fonts (which
# varlings-data draws its text with) are recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varlings)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "varlings developers")
set(CPACK_PACKAGE_CONTACT "varlings developers <varlings@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time demo: a 210-second audio-visual show")
set(CPACK_PACKAGE_DESCRIPTION
    "A fixed, 210-second show of 2D layer animations and 3D scenes (metaballs,
a mosaic logo, a walking machine, an eye, a retro sequence and more),
rendered in real time with OpenGL to an Ogg Vorbis soundtrack. It can also
capture the show to numbered PNG frames. The package holds the program, its
data, and the tools for its pack files, images and layer files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libglu1-mesa | libglu1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg, fonts-dejavu-core")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
