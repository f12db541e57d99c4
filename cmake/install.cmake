# cmake --install and cpack -G DEB. The engine's directories are found from the
# installed engine and can be set as cache variables:
#   TAVRO_UDF_INSTALL_DIR  legacy UDF libraries (tavro_udf.so, tavro_file.so)
#   TAVRO_UDR_INSTALL_DIR  UDR modules (libtavro_udr.so; Firebird 2 client build only)
# Scripts and the reference go under share/tavro/ of the install prefix.
find_file(TAVRO_FB_MSG firebird.msg
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/firebird/3.0 /usr/lib/firebird/3.0 /opt/firebird
                /usr/lib/x86_64-linux-gnu/firebird/3.0 /usr/lib/i386-linux-gnu/firebird/3.0
          NO_DEFAULT_PATH)
if(TAVRO_FB_MSG)
  get_filename_component(tavro_fb_root ${TAVRO_FB_MSG} DIRECTORY)
else()
  set(tavro_fb_root /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/firebird/3.0)
endif()
set(TAVRO_UDF_INSTALL_DIR ${tavro_fb_root}/UDF CACHE PATH "Directory of the engine's legacy UDF libraries")
set(TAVRO_UDR_INSTALL_DIR ${tavro_fb_root}/plugins/udr CACHE PATH "The engine's UDR module directory")

install(TARGETS tavro_udf tavro_file LIBRARY DESTINATION ${TAVRO_UDF_INSTALL_DIR} COMPONENT tavro)
set(tavro_scripts
    ${TAVRO_SQL_DIR}/tavro_udf.sql ${TAVRO_SQL_DIR}/tavro_udf_drop.sql
    ${TAVRO_SQL_DIR}/tavro_file.sql ${TAVRO_SQL_DIR}/tavro_file_drop.sql)
if(TARGET tavro_udr)
  install(TARGETS tavro_udr LIBRARY DESTINATION ${TAVRO_UDR_INSTALL_DIR} COMPONENT tavro)
  list(APPEND tavro_scripts ${TAVRO_SQL_DIR}/tavro_udr.sql ${TAVRO_SQL_DIR}/tavro_udr_drop.sql)
endif()
install(FILES ${tavro_scripts} DESTINATION share/tavro COMPONENT tavro)
# The declaration tool: scripts at a DBA's lengths, and the move to UDR and back.
install(TARGETS tavro-declare RUNTIME DESTINATION bin COMPONENT tavro)
install(FILES ${CMAKE_BINARY_DIR}/docs/reference.md ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION share/doc/tavro COMPONENT tavro)

# A Debian package of the same files for the build's architecture. It ships no
# configuration file and changes none: the legacy libraries still need the
# engine's UdfAccess setting, the UDR module needs nothing.
set(CPACK_PACKAGE_NAME tavro)
set(CPACK_PACKAGE_VERSION 20090925)
set(CPACK_PACKAGE_CONTACT "tavro maintainers <tavro@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SQL functions for Firebird 3: legacy UDF libraries and a UDR module")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries' own dependencies come from dpkg-shlibdeps where it is installed
# (dpkg-dev, file); without it, Debian 12's package names are named here.
find_program(TAVRO_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(TAVRO_FILE_CMD file)
if(TAVRO_DPKG_SHLIBDEPS AND TAVRO_FILE_CMD)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, libib-util")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, libib-util, libfbclient2, libicu72, libstdc++6, libc6")
endif()
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
