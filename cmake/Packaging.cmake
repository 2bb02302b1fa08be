# The Debian package that `cpack -G DEB` builds from the install rules.
set(VELKANAR_PACKAGE_MAINTAINER "Velkanar save editors maintainers <maintainers@velkanar.invalid>"
    CACHE STRING "Maintainer line of the Debian package")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "velkanar-save-editors")
set(CPACK_PACKAGE_VERSION "1.0.0")
set(CPACK_PACKAGE_CONTACT "${VELKANAR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode editors for Velkanar saved games")
set(CPACK_PACKAGE_DESCRIPTION
    "Three small programs that edit a saved game of the space strategy game
Velkanar in place: planet edits the planets, hullsmith the six ship designs
and kinsmith the race of each player. Each shows an 80 x 25 text screen,
takes single keys and short numeric prompts, and writes every edit back to
the file at once, touching no other byte of it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELKANAR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Stated by hand so that building the package needs no dpkg-dev.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1, libstdc++6")
set(CPACK_STRIP_FILES ON)

include(CPack)
