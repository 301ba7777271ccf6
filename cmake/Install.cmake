# cmake --install: the tool, the host runtime, the module, and the engine library with its
# public headers and a package config (find_package(ssparser) gives ssparser::parser).
include(CMakePackageConfigHelpers)

install(TARGETS ssparse druvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
                              LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
set_target_properties(vozizirozeda PROPERTIES INSTALL_RPATH "$ORIGIN/..")
install(TARGETS vozizirozeda LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/ssparser
                             RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ssp_parser ssp_classlib ssp_codepage ssp_language EXPORT ssparserTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ssparser)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/patterns/ DESTINATION ${CMAKE_INSTALL_DATADIR}/ssparser/patterns)

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ssparser)
install(EXPORT ssparserTargets NAMESPACE ssparser:: DESTINATION ${config_dir})
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/ssparserConfig.cmake
     "include(\${CMAKE_CURRENT_LIST_DIR}/ssparserTargets.cmake)\n")
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ssparserConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ssparserConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/ssparserConfigVersion.cmake
        DESTINATION ${config_dir})
