# make package: a Debian package built by CPack. Its dependencies are found
# by dpkg-shlibdeps from the libraries the program links; Qt's TIFF and WebP
# readers are plugins it loads, which no link names, so they are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fotrina)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Fotrina")
set(CPACK_PACKAGE_CONTACT "Fotrina developers <fotrina@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "image browser and slideshow viewer")
set(CPACK_PACKAGE_DESCRIPTION
    "Fotrina shows BMP, JPEG, GIF, WMF, EMF, ICO, CUR, PNG, TIFF, WebP, HEIC, AVIF and JPEG XL pictures.\n\
Pick a folder,\n\
click a file name and the picture appears reduced to fit; step through the\n\
folder or run a timed slideshow, in order or at random.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-image-formats-plugins)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${FOTRINA_HOMEPAGE})
include(CPack)
