# Install layout and the two Debian packages (scripts/pacote builds them):
#   zentroq            the program, its service unit and autostart entry,
#                      example settings, log rotation
#   zentroq-simulador  the stand-in concentrator library and its emulator,
#                      for demos and tests; a station has the maker's own
#
# The program lives in /usr/lib/zentroq and finds the maker's library beside
# itself (DT_RPATH $ORIGIN), as on the station's PCs; /usr/bin/zentroq is a
# link to it, and $ORIGIN is the folder of the file the link resolves to.
# Configure with CMAKE_INSTALL_PREFIX=/usr for the packages: the settings,
# the unit and the rotation rule go where Debian keeps them whatever the
# prefix.

set(ZENTROQ_PASTA_PROGRAMA lib/zentroq)
set(ZENTROQ_ETC /etc/zentroq)
set(ZENTROQ_UNIDADES /lib/systemd/system)
set(ZENTROQ_PACOTE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(ZENTROQ_PACOTE_GERADO ${CMAKE_CURRENT_BINARY_DIR}/pacote)
set(CPACK_PACKAGE_CONTACT "Zentroq <suporte@zentroq.example>"
  CACHE STRING "Maintainer of the Debian packages")

file(MAKE_DIRECTORY ${ZENTROQ_PACOTE_GERADO})

# Links are made here and installed as links.
set(ZENTROQ_LINKS ${ZENTROQ_PACOTE_GERADO}/links)
file(MAKE_DIRECTORY ${ZENTROQ_LINKS})
file(CREATE_LINK ../${ZENTROQ_PASTA_PROGRAMA}/zentroq ${ZENTROQ_LINKS}/zentroq SYMBOLIC)
# BralvexECF.INI is read beside the program; an administrator edits it with
# the other settings.
file(CREATE_LINK ${ZENTROQ_ETC}/BralvexECF.INI ${ZENTROQ_LINKS}/BralvexECF.INI SYMBOLIC)

# Documentation as Debian wants it: compressed without a time stamp, so the
# same sources give the same package.
find_program(ZENTROQ_GZIP gzip REQUIRED)
function(zentroq_comprimido origem destino)
  execute_process(COMMAND ${ZENTROQ_GZIP} -n -9 -c ${origem}
    OUTPUT_FILE ${destino} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

set(VERSAO ${PROJECT_VERSION})
foreach(pacote zentroq zentroq-simulador)
  set(PACOTE ${pacote})
  set(dir ${ZENTROQ_PACOTE_GERADO}/${pacote})
  file(MAKE_DIRECTORY ${dir})
  configure_file(${ZENTROQ_PACOTE_DIR}/changelog.in ${dir}/changelog @ONLY)
  zentroq_comprimido(${dir}/changelog ${dir}/changelog.gz)
  configure_file(${ZENTROQ_PACOTE_DIR}/copyright ${dir}/copyright @ONLY)
endforeach()
foreach(pagina zentroq zentroq-criabanco torvadanix-sim)
  configure_file(${ZENTROQ_PACOTE_DIR}/${pagina}.1 ${ZENTROQ_PACOTE_GERADO}/${pagina}.1 @ONLY)
  zentroq_comprimido(${ZENTROQ_PACOTE_GERADO}/${pagina}.1 ${ZENTROQ_PACOTE_GERADO}/${pagina}.1.gz)
endforeach()
# The configure step reads these; a change to any of them configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${ZENTROQ_PACOTE_DIR}/changelog.in ${ZENTROQ_PACOTE_DIR}/copyright
  ${ZENTROQ_PACOTE_DIR}/zentroq.1 ${ZENTROQ_PACOTE_DIR}/zentroq-criabanco.1 ${ZENTROQ_PACOTE_DIR}/torvadanix-sim.1)

# --- zentroq ---------------------------------------------------------------
install(TARGETS zentroq RUNTIME DESTINATION ${ZENTROQ_PASTA_PROGRAMA} COMPONENT zentroq)
install(FILES ${ZENTROQ_LINKS}/zentroq DESTINATION bin COMPONENT zentroq)
install(FILES ${ZENTROQ_LINKS}/BralvexECF.INI DESTINATION ${ZENTROQ_PASTA_PROGRAMA} COMPONENT zentroq)
install(FILES
  ${ZENTROQ_PACOTE_DIR}/caminho.ini
  ${ZENTROQ_PACOTE_DIR}/BralvexECF.INI
  ${ZENTROQ_PACOTE_DIR}/aliases.conf
  DESTINATION ${ZENTROQ_ETC} COMPONENT zentroq)
install(FILES ${ZENTROQ_PACOTE_DIR}/zentroq.service DESTINATION ${ZENTROQ_UNIDADES} COMPONENT zentroq)
# Who may own the station's name on the system bus and call its operations:
# the package's own policy goes where the bus reads those of packages.
install(FILES ${ZENTROQ_PACOTE_DIR}/dbus/org.zentroq.Estacao.conf DESTINATION /usr/share/dbus-1/system.d
  COMPONENT zentroq)
install(FILES ${ZENTROQ_PACOTE_DIR}/zentroq.desktop DESTINATION /etc/xdg/autostart COMPONENT zentroq)
install(FILES ${ZENTROQ_PACOTE_DIR}/logrotate DESTINATION /etc/logrotate.d RENAME zentroq COMPONENT zentroq)
install(FILES ${ZENTROQ_PACOTE_GERADO}/zentroq.1.gz ${ZENTROQ_PACOTE_GERADO}/zentroq-criabanco.1.gz
  DESTINATION share/man/man1 COMPONENT zentroq)
# A station's database is made from the installed package alone.
install(PROGRAMS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/criabanco DESTINATION bin RENAME zentroq-criabanco
  COMPONENT zentroq)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/data/schema.sql ${CMAKE_CURRENT_SOURCE_DIR}/data/demo.sql
  DESTINATION share/zentroq COMPONENT zentroq)
install(FILES ${ZENTROQ_PACOTE_DIR}/lintian/zentroq DESTINATION share/lintian/overrides COMPONENT zentroq)
install(FILES
  ${ZENTROQ_PACOTE_GERADO}/zentroq/copyright
  ${ZENTROQ_PACOTE_GERADO}/zentroq/changelog.gz
  ${CMAKE_CURRENT_SOURCE_DIR}/README.md
  DESTINATION share/doc/zentroq COMPONENT zentroq)

# --- zentroq-simulador -----------------------------------------------------
# The stand-in lives apart from the station's own library, which it must
# never replace (nor its removal delete); ZENTROQ_BIBLIOTECA names it.
set(ZENTROQ_PASTA_SIMULADOR lib/zentroq-simulador)
install(TARGETS Torvadanix LIBRARY DESTINATION ${ZENTROQ_PASTA_SIMULADOR} COMPONENT simulador)
install(FILES ${ZENTROQ_PACOTE_DIR}/lintian/zentroq-simulador DESTINATION share/lintian/overrides COMPONENT simulador)
install(TARGETS torvadanix-sim RUNTIME DESTINATION bin COMPONENT simulador)
install(FILES ${ZENTROQ_PACOTE_GERADO}/torvadanix-sim.1.gz DESTINATION share/man/man1 COMPONENT simulador)
install(FILES
  ${ZENTROQ_PACOTE_GERADO}/zentroq-simulador/copyright
  ${ZENTROQ_PACOTE_GERADO}/zentroq-simulador/changelog.gz
  ${CMAKE_CURRENT_SOURCE_DIR}/docs/emulador.md
  DESTINATION share/doc/zentroq-simulador COMPONENT simulador)

# --- Debian packages ---------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zentroq)
set(CPACK_PACKAGE_VENDOR Zentroq)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL zentroq simulador)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies are what the built files link, as Debian names them, so they
# follow whatever the program links next.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_ZENTROQ_PACKAGE_NAME zentroq)
set(CPACK_DEBIAN_ZENTROQ_PACKAGE_SECTION misc)
# adduser: the maintainer scripts create the service's user and the
# operators' group. The system bus: the service offers the station there,
# and the windows and `zentroq --estado` ask it there.
set(ZENTROQ_DEPENDE adduser "default-dbus-system-bus | dbus-system-bus")
# Loaded at run time, so invisible to the dependency scan: Qt's database
# driver, for as long as the build uses Qt's database module.
if(TARGET Qt6::Sql)
  list(APPEND ZENTROQ_DEPENDE libqt6sql6-ibase)
endif()
list(JOIN ZENTROQ_DEPENDE ", " CPACK_DEBIAN_ZENTROQ_PACKAGE_DEPENDS)
# The embedded engine for a database file on this PC (a served database needs
# only the client library); logrotate for the error log's rule; Qt's own
# Portuguese texts for its standard buttons and menus.
set(CPACK_DEBIAN_ZENTROQ_PACKAGE_RECOMMENDS "firebird3.0-server-core, logrotate, qt6-translations-l10n")
set(CPACK_DEBIAN_ZENTROQ_PACKAGE_SUGGESTS "firebird3.0-server, firebird3.0-utils")
set(CPACK_DEBIAN_ZENTROQ_DESCRIPTION "fuel station's pump concentrator communications
Takes every completed fueling from the pump concentrator, stores it in the
station's Firebird database, writes the day's activity log, publishes the
nozzles' status and lets the operator change prices, read totalizers and
block nozzles. Runs as a tray program or as the systemd service
zentroq.service. The concentrator maker's library is the station's own:
it goes in /usr/lib/zentroq.")
set(CPACK_DEBIAN_ZENTROQ_PACKAGE_CONTROL_EXTRA
  ${ZENTROQ_PACOTE_DIR}/deb/zentroq/postinst
  ${ZENTROQ_PACOTE_DIR}/deb/zentroq/prerm
  ${ZENTROQ_PACOTE_DIR}/deb/zentroq/postrm
  ${ZENTROQ_PACOTE_DIR}/deb/zentroq/conffiles)

set(CPACK_DEBIAN_SIMULADOR_PACKAGE_NAME zentroq-simulador)
set(CPACK_DEBIAN_SIMULADOR_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_SIMULADOR_DESCRIPTION "pump concentrator stand-in for Zentroq demos and tests
A stand-in for the concentrator maker's library, in
/usr/lib/zentroq-simulador/libTorvadanix.so (apart from the maker's own
library in /usr/lib/zentroq, which it never touches; the setting
ZENTROQ_BIBLIOTECA points the program at it), and torvadanix-sim, a
concentrator emulated on a pseudo-terminal.")
# Own maintainer scripts, so that no ldconfig call is generated for a
# library that is opened by its path.
set(CPACK_DEBIAN_SIMULADOR_PACKAGE_CONTROL_EXTRA
  ${ZENTROQ_PACOTE_DIR}/deb/zentroq-simulador/postinst
  ${ZENTROQ_PACOTE_DIR}/deb/zentroq-simulador/postrm)

include(CPack)
