# cmake --install and cpack -G DEB, for one engine that tools/engines.sh finds:
#   TAVRO_ENGINE           its key or version (default: the newest, e.g. fb4 on
#                          Debian 13, or fb5 for /opt/firebird holding Firebird 5;
#                          -DTAVRO_ENGINE=fb3 or 3.0 picks another)
# Its directories are that engine's UDF/ and plugins/udr/ (the same in Debian's
# layout and the installer's) and can be set as cache variables:
#   TAVRO_UDF_INSTALL_DIR  legacy UDF libraries (tavro_udf.so, tavro_file.so)
#   TAVRO_UDR_INSTALL_DIR  UDR modules (libtavro_udr.so; Firebird 2 client build only)
# Scripts and the reference go under share/tavro/ of the install prefix. The
# libraries are installed stripped.
if(TAVRO_ENGINES)
  list(GET TAVRO_ENGINES 0 tavro_newest_engine)
else()
  set(tavro_newest_engine fb3)
endif()
set(TAVRO_ENGINE ${tavro_newest_engine} CACHE STRING "Key or version of the Firebird engine to install into")
set_property(CACHE TAVRO_ENGINE PROPERTY STRINGS ${TAVRO_ENGINES})
set(tavro_install_key "")
foreach(key ${TAVRO_ENGINES})
  if(TAVRO_ENGINE STREQUAL key OR TAVRO_ENGINE STREQUAL TAVRO_ENGINE_VERSION_${key}
     OR TAVRO_ENGINE_VERSION_${key} MATCHES "^${TAVRO_ENGINE}\\.")
    set(tavro_install_key ${key})
    break()
  endif()
endforeach()
if(tavro_install_key)
  set(tavro_fb_root ${TAVRO_ENGINE_DIR_${tavro_install_key}})
  set(tavro_fb_layout ${TAVRO_ENGINE_LAYOUT_${tavro_install_key}})
  set(tavro_fb_version ${TAVRO_ENGINE_VERSION_${tavro_install_key}})
else()
  if(TAVRO_ENGINES)
    message(WARNING "TAVRO_ENGINE ${TAVRO_ENGINE} is not on this machine (found: ${TAVRO_ENGINES})")
  endif()
  string(REGEX REPLACE "^fb([0-9])$" "\\1.0" tavro_fb_version "${TAVRO_ENGINE}")
  set(tavro_fb_root /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/firebird/${tavro_fb_version})
  set(tavro_fb_layout debian)
endif()
# The directories follow TAVRO_ENGINE when it changes, unless set by hand.
foreach(kind UDF UDR)
  if(kind STREQUAL "UDF")
    set(dir ${tavro_fb_root}/UDF)
  else()
    set(dir ${tavro_fb_root}/plugins/udr)
  endif()
  if(NOT DEFINED TAVRO_${kind}_INSTALL_DIR OR TAVRO_${kind}_INSTALL_DIR STREQUAL "${TAVRO_${kind}_INSTALL_DIR_DEFAULT}")
    set(TAVRO_${kind}_INSTALL_DIR ${dir} CACHE PATH "Install directory of the ${kind} libraries" FORCE)
  endif()
  set(TAVRO_${kind}_INSTALL_DIR_DEFAULT ${dir} CACHE INTERNAL "")
endforeach()

# A module as the build leaves it carries its debugging information (about 97 MB for
# libtavro_udr.so against 6 MB stripped): what a server gets is stripped.
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)" COMPONENT tavro)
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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SQL functions for Firebird ${tavro_fb_version}: legacy UDF libraries and a UDR module")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The engine the package installs into; the libraries' own dependencies come from
# dpkg-shlibdeps where it is installed (dpkg-dev, file), else from the sonames this
# build links (ICU's package carries its major version: libicu72, libicu76, ...).
# An installer's tree is no package to depend on.
if(tavro_fb_layout STREQUAL "debian")
  set(tavro_deb_depends "firebird${tavro_fb_version}-server-core, libib-util")
else()
  set(tavro_deb_depends "")
endif()
set(tavro_deb_sep "")
if(tavro_deb_depends)
  set(tavro_deb_sep ", ")
endif()
find_program(TAVRO_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(TAVRO_FILE_CMD file)
if(TAVRO_DPKG_SHLIBDEPS AND TAVRO_FILE_CMD)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND tavro_deb_depends "${tavro_deb_sep}libfbclient2, libstdc++6, libc6")
  if(TAVRO_FB_CLIENT STREQUAL "2")
    string(REGEX MATCH "^[0-9]+" tavro_icu_major "${ICU_VERSION}")
    string(APPEND tavro_deb_depends ", libicu${tavro_icu_major}")
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${tavro_deb_depends}")
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
