# Installation layout and the Debian packages built from it by CPack ("cpack -G DEB" in a
# release tree): qorvex (agent, watchdog, sample plug-in, their units), quorvaneld (the service,
# its unit and configuration) and qorvex-desktop (the Qt programs that are built).
include(GNUInstallDirs)

set(qorvex_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(qorvex_unit_dir /lib/systemd/system)

# Man pages are installed gzipped, as Debian wants them; each goes with its program's package.
function(qorvex_man_page component page)
    get_filename_component(name ${page} NAME)
    string(REGEX MATCH "[0-9]$" section ${name})
    set(gz ${CMAKE_BINARY_DIR}/man/${name}.gz)
    add_custom_command(OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND gzip -9n -c ${page} > ${gz}
        DEPENDS ${page} VERBATIM)
    add_custom_target(man_${name} ALL DEPENDS ${gz})
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()

# Each package's copyright file and changelog, where Debian looks for them.
function(qorvex_package_docs component package)
    set(changelog ${CMAKE_BINARY_DIR}/packaging/${package}/changelog.Debian.gz)
    add_custom_command(OUTPUT ${changelog}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/${package}
        COMMAND gzip -9n -c ${qorvex_packaging}/debian/changelog > ${changelog}
        DEPENDS ${qorvex_packaging}/debian/changelog VERBATIM)
    add_custom_target(changelog_${package} ALL DEPENDS ${changelog})
    install(FILES ${qorvex_packaging}/debian/copyright ${changelog}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
    # lintian's findings that are not faults, each with its reason in the file.
    set(overrides ${qorvex_packaging}/debian/${package}/lintian-overrides)
    if(EXISTS ${overrides})
        install(FILES ${overrides} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
                RENAME ${package} COMPONENT ${component})
    endif()
endfunction()

# qorvex: the agent and the watchdog, with the units /INSTALL would write, and the web console
# (its unit installed disabled).
install(TARGETS qorvex qorvwatch orbel-web RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT qorvex)
install(FILES ${qorvex_packaging}/systemd/orbel-web.service DESTINATION ${qorvex_unit_dir}
        COMPONENT qorvex)
install(FILES ${qorvex_packaging}/orbel-web.conf DESTINATION /etc/qorvex COMPONENT qorvex)
install(FILES ${PROJECT_SOURCE_DIR}/docs/web-console.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qorvex COMPONENT qorvex)
qorvex_man_page(qorvex ${qorvex_packaging}/man/orbel-web.8)
install(TARGETS qorvex_sample_plugin LIBRARY DESTINATION lib/qorvex/plugins
        COMPONENT qorvex)
install(FILES ${PROJECT_SOURCE_DIR}/plugins/sample/sample_plugin.c
              ${PROJECT_SOURCE_DIR}/src/agent/core/processing/plugin_abi.h
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qorvex/examples COMPONENT qorvex)
# Worked task files, each one "qorvex --check" finds nothing wrong in (tests/unit/agent).
# The logrotate alternative to the agent's own retention of its logs (docs/configuration.md).
install(FILES ${qorvex_packaging}/logrotate/qorvex
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qorvex/examples RENAME logrotate.qorvex
        COMPONENT qorvex)
install(FILES ${qorvex_packaging}/examples/ENVIA_SERVICO.ini
              ${qorvex_packaging}/examples/BUSCA_SFTP.ini
              ${qorvex_packaging}/examples/ENVIA_FTPS.ini
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qorvex/examples COMPONENT qorvex)
# The templates run one agent and its monitor per data folder, the instance being the folder.
install(FILES ${qorvex_packaging}/systemd/Qorvex_Srvc.service
              ${qorvex_packaging}/systemd/Qorvex_Monitor.service
              ${qorvex_packaging}/systemd/Qorvex_Srvc@.service
              ${qorvex_packaging}/systemd/Qorvex_Monitor@.service
        DESTINATION ${qorvex_unit_dir} COMPONENT qorvex)
install(FILES ${qorvex_packaging}/completion/qorvex ${qorvex_packaging}/completion/qorvwatch
              ${qorvex_packaging}/completion/orbel-web
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT qorvex)
qorvex_man_page(qorvex ${qorvex_packaging}/man/qorvex.8)
qorvex_man_page(qorvex ${qorvex_packaging}/man/qorvwatch.8)
# qorvex.ini(5) and qorvex-task(5), written from the agent's key tables at build time.
set(qorvex_key_pages ${CMAKE_BINARY_DIR}/man-keys)
add_custom_command(OUTPUT ${qorvex_key_pages}/qorvex.ini.5 ${qorvex_key_pages}/qorvex-task.5
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qorvex_key_pages}
    COMMAND qorvex-keyref ${qorvex_key_pages} ${PROJECT_VERSION}
    DEPENDS qorvex-keyref VERBATIM)
qorvex_man_page(qorvex ${qorvex_key_pages}/qorvex.ini.5)
qorvex_man_page(qorvex ${qorvex_key_pages}/qorvex-task.5)
qorvex_package_docs(qorvex qorvex)

# quorvaneld: the service, its unit and its configuration file.
install(TARGETS quorvaneld RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT quorvaneld)
install(FILES ${qorvex_packaging}/systemd/quorvaneld.service DESTINATION ${qorvex_unit_dir}
        COMPONENT quorvaneld)
install(FILES ${qorvex_packaging}/quorvaneld.conf DESTINATION /etc/quorvaneld
        COMPONENT quorvaneld)
install(FILES ${qorvex_packaging}/completion/quorvaneld
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT quorvaneld)
qorvex_man_page(quorvaneld ${qorvex_packaging}/man/quorvaneld.8)
qorvex_man_page(quorvaneld ${qorvex_packaging}/man/quorvaneld.conf.5)
qorvex_package_docs(quorvaneld quorvaneld)

# qorvex-desktop: each Qt program joins with its menu entry, icon and page once its target exists.
set(qorvex_desktop_programs)
foreach(program qorvex-config orbel lumic)
    if(TARGET ${program})
        list(APPEND qorvex_desktop_programs ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)
        install(FILES ${qorvex_packaging}/desktop/${program}.desktop
                DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desktop)
        install(FILES ${qorvex_packaging}/icons/${program}.svg
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desktop)
        if(EXISTS ${qorvex_packaging}/man/${program}.1)
            qorvex_man_page(desktop ${qorvex_packaging}/man/${program}.1)
        endif()
    endif()
endforeach()
if(qorvex_desktop_programs)
    qorvex_package_docs(desktop qorvex-desktop)
endif()

# The packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qorvex)
set(CPACK_PACKAGE_VENDOR "Qorvex developers")
# Who answers for the packages; a release sets its own address.
set(QORVEX_PACKAGE_MAINTAINER "Qorvex developers <qorvex@example.org>"
    CACHE STRING "Maintainer field of the Debian packages")
set(CPACK_PACKAGE_CONTACT "${QORVEX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Packaged apart from the source, so a Debian revision: "1.0.0.1-1" (see packaging/debian/changelog).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENTS_ALL qorvex quorvaneld)
if(qorvex_desktop_programs)
    list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()

# libcurl and libpq are loaded on first use (src/platform/lazy_library.h), so dpkg-shlibdeps does
# not see them; the versions are those it found for the entry points we call (curl_multi_poll
# came with 7.66.0, PQconnectdbParams with 9.0) when the programs were linked against them.
set(qorvex_curl_depends "libcurl4 (>= 7.66.0)")
set(qorvex_pq_depends "libpq5 (>= 9.0~)")

set(CPACK_DEBIAN_QORVEX_PACKAGE_NAME qorvex)
set(CPACK_DEBIAN_QORVEX_PACKAGE_DEPENDS "${qorvex_curl_depends}, ${qorvex_pq_depends}")
set(CPACK_COMPONENT_QORVEX_DESCRIPTION [=[
unattended file transfers with Quorvanel, FTP, FTPS and SFTP
The Qorvex agent moves files without anybody at the keyboard between
local folders, the Quorvanel file-exchange service and FTP, FTPS and
SFTP servers, driven by tasks and timers, with event and error logs and
error mail. qorvwatch keeps its service running; orbel-web shows the
agents of a machine in a browser.]=])
set(CPACK_DEBIAN_QORVEX_PACKAGE_CONTROL_EXTRA
    ${qorvex_packaging}/debian/qorvex/conffiles ${qorvex_packaging}/debian/qorvex/postinst ${qorvex_packaging}/debian/qorvex/prerm
    ${qorvex_packaging}/debian/qorvex/postrm)

set(CPACK_DEBIAN_QUORVANELD_PACKAGE_NAME quorvaneld)
set(CPACK_DEBIAN_QUORVANELD_PACKAGE_DEPENDS "adduser, openssl, ${qorvex_pq_depends}")
set(CPACK_COMPONENT_QUORVANELD_DESCRIPTION [=[
Quorvanel file-exchange service
quorvaneld keeps the files that Qorvex agents send to each other, per
context and user, and serves them over HTTP/1.1 with TLS. quorvaneld
admin manages contexts, users and groups.]=])
set(CPACK_DEBIAN_QUORVANELD_PACKAGE_CONTROL_EXTRA
    ${qorvex_packaging}/debian/quorvaneld/conffiles ${qorvex_packaging}/debian/quorvaneld/postinst
    ${qorvex_packaging}/debian/quorvaneld/prerm ${qorvex_packaging}/debian/quorvaneld/postrm)

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME qorvex-desktop)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION utils)
# Qt's own texts (file and print dialogs, the edit menu) come from its translation files, which
# the programs load at run time: no library link shows that need.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS
    "qorvex (= ${PROJECT_VERSION}-1), ${qorvex_curl_depends}, qt6-translations-l10n")
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION [=[
desktop programs of the Qorvex file-transfer agent
The configuration forms of the Qorvex agent (qorvex-config), and its
monitoring window and tray icon as they are built.]=])

include(CPack)
