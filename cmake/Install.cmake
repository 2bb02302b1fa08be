# What `cmake --install` puts in place: the three programs and their manual pages.
include(GNUInstallDirs)

install(TARGETS planet hullsmith kinsmith RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/man/planet.1
  ${PROJECT_SOURCE_DIR}/man/hullsmith.1
  ${PROJECT_SOURCE_DIR}/man/kinsmith.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)
