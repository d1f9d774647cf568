# `cpack -G DEB` in the build folder makes morvelle_<version>_<arch>.deb of everything the
# install rules install, under /usr.
set(MORVELLE_PACKAGE_MAINTAINER "Quendrisol <morvelle@quendrisol.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvelle)
set(CPACK_PACKAGE_VENDOR Quendrisol)
set(CPACK_PACKAGE_VERSION ${MORVELLE_VERSION})
set(CPACK_PACKAGE_CONTACT "${MORVELLE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Chinese simplified/traditional text converter")
# Debian wants the long description in lines of at most 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Morvelle converts Chinese text between simplified and traditional characters."
    "The window converts what you type or paste; morvelle-convert converts files"
    "and pipes in UTF-8, UTF-16, GBK, GB18030 or Big5. Spaces, line breaks and"
    "every character without another form come out exactly as they went in.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
# The libraries come from the binaries; the platform plugins are loaded at run time, so
# dpkg-shlibdeps cannot see that the window needs them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET morvelle)
    # Qt's own texts (menus, dialogs, buttons) in Chinese.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei")
endif()

include(CPack)
