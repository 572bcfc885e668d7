# Installing huelink, and the release packages CPack makes from the install.
#
# One set of files, three layouts, each an install component:
#   system    Linux, installed where a distribution keeps things (GNUInstallDirs
#             under the prefix, the default settings in /etc/huelink): the .deb.
#             `cmake --install` alone installs this one.
#   portable  Linux, one folder huelink-VERSION/ with the program and its
#             huelink.ini side by side, runnable wherever it is unpacked: the
#             .tar.gz.
#   windows   the cross-built huelink.exe, one folder with the same pieces:
#             the .zip.
# tools/release configures with CMAKE_INSTALL_PREFIX=/usr and runs cpack;
# cmake/packaging-generators.cmake picks each generator's component.

include(GNUInstallDirs)

set(huelinkAppId io.github.huelink.huelink)
set(huelinkSummary "pick a colour with the mouse and send it to an Arduino")
set(packagingSource ${PROJECT_SOURCE_DIR}/packaging)
set(packagingBuild ${PROJECT_BINARY_DIR}/packaging)
set(sketchSource ${PROJECT_SOURCE_DIR}/examples/arduino/huelink-receiver)

# The packages' settings files are files of their own, so that the
# huelink.ini a developer keeps beside the built program never ends up in a
# package. Below the default line they say what it means and where a user's
# own settings go; only the first line is ever read. (The build's own stays
# the one line: it is the developer's file, written once and never again.)

# ---- the users' README of each package -------------------------------------
#
# What can go wrong is the same program on every system, so its text is one
# file (packaging/troubleshooting.txt), with the advice that differs given
# line by line. Each call sets the variables of its package, then
# configures the package's README from them.

# A title and its underline.
function(readmeTitle title outVar)
  string(LENGTH "${title}" length)
  string(REPEAT "=" ${length} underline)
  set(${outVar} "${title}\n${underline}" PARENT_SCOPE)
endfunction()

# packaging/troubleshooting.txt with the caller's portNumberAdvice,
# connectionAdvice, wrongDeviceAdvice and sketchReadme.
function(troubleshootingText outVar)
  file(READ ${packagingSource}/troubleshooting.txt text)
  string(CONFIGURE "${text}" text @ONLY)
  string(STRIP "${text}" text)
  set(${outVar} "${text}" PARENT_SCOPE)
endfunction()

# The Linux README: packaging/linux/README with `firstRun`
# (packaging/linux/first-run-KIND.txt) and the caller's huelinkCommand,
# settingsFolderCommand, settingsNote, sketchFolder and sketchReadmeFile.
function(linuxReadme title firstRun output)
  readmeTitle("${title}" readmeTitle)
  file(READ ${packagingSource}/linux/${firstRun} readmeFirstRun)
  string(CONFIGURE "${readmeFirstRun}" readmeFirstRun @ONLY)
  string(STRIP "${readmeFirstRun}" readmeFirstRun)
  set(portNumberAdvice "    ${huelinkCommand} --list-ports shows which number is which device.")
  set(connectionAdvice "    the board may be unplugged; another program may have the port open (the
    Arduino IDE's Serial Monitor, screen, another huelink: close it); or
    you may not be in the group dialout (see above).")
  set(wrongDeviceAdvice "    ${huelinkCommand} --list-ports shows what each number is, and a comN
    link pins the board (see \"Finding the port\").")
  set(sketchReadme "${sketchReadmeFile}")
  troubleshootingText(readmeTroubleshooting)
  configure_file(${packagingSource}/linux/README ${output} @ONLY)
endfunction()

# The Linux settings file: packaging/linux/huelink.ini with the caller's
# huelinkCommand and settingsPlaceNote.
function(linuxSettings output)
  configure_file(${packagingSource}/linux/huelink.ini ${output} @ONLY)
endfunction()

# ---- the sketch's README in each package --------------------------------
#
# The sketch's README.md speaks to a reader of the source tree: where each
# package keeps the sketch and its settings, and a section on building it
# from the tree. Each package's copy speaks of that package alone: the
# passages between "<!-- packaged: NAME -->" and "<!-- /packaged: NAME -->"
# become the caller's sketchWhere and sketchSettings (Markdown, with
# @PROJECT_VERSION@ filled in), and the source tree's section goes.

# `text` with the marked passage `name`, markers included, replaced by
# `replacement`.
function(replacePackagedPassage text name replacement outVar)
  set(begin "<!-- packaged: ${name} -->\n")
  set(end "<!-- /packaged: ${name} -->\n")
  string(FIND "${text}" "${begin}" first)
  string(FIND "${text}" "${end}" last)
  if(first EQUAL -1 OR last LESS first)
    message(FATAL_ERROR "the sketch's README lacks its passage \"${name}\"")
  endif()
  string(LENGTH "${end}" endLength)
  math(EXPR after "${last} + ${endLength}")
  string(SUBSTRING "${text}" 0 ${first} head)
  string(SUBSTRING "${text}" ${after} -1 tail)
  set(${outVar} "${head}${replacement}${tail}" PARENT_SCOPE)
endfunction()

# The sketch's README for one package, written to `output`; sets
# sketchFiles, the sketch's files that package installs.
function(sketchReadme output)
  file(READ ${sketchSource}/README.md text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sketchSource}/README.md)
  replacePackagedPassage("${text}" where "${sketchWhere}\n" text)
  replacePackagedPassage("${text}" settings "${sketchSettings}\n" text)
  replacePackagedPassage("${text}" "source tree" "" text)
  string(STRIP "${text}" text)
  file(CONFIGURE OUTPUT ${output} CONTENT "${text}\n" @ONLY)
  set(sketchFiles ${sketchSource}/huelink-receiver.ino ${output} PARENT_SCOPE)
endfunction()

if(WIN32)
  set(sketchWhere [=[This copy of the sketch is the folder `huelink-receiver` beside
`huelink.exe` (installed, in `%LOCALAPPDATA%\Programs\huelink`): copy it
into `Documents\Arduino` with Explorer.]=])
  set(sketchSettings [=[That is the `huelink.ini` beside `huelink.exe`. The board's COM number
is the one Device Manager shows under *Ports (COM & LPT)*; the `README.txt`
beside the program takes you through the first run.]=])
  sketchReadme(${packagingBuild}/windows/huelink-receiver/README.md)
  set(windowsFolder huelink-${PROJECT_VERSION}-windows-x86_64)
  set(portNumberAdvice "    Device Manager shows the board's number (see step 2).")
  set(connectionAdvice "    the board may be unplugged or lack its driver (see step 2), or another
    program may have the port open (the Serial Monitor: see step 4).")
  set(wrongDeviceAdvice "    Device Manager shows the board's number (see step 2).")
  set(sketchReadme "huelink-receiver\\README.md")
  troubleshootingText(readmeTroubleshooting)
  # NEWLINE_STYLE converts the template's own lines only.
  string(REPLACE "\n" "\r\n" readmeTroubleshooting "${readmeTroubleshooting}")
  # Notepad and every other Windows editor expect CR LF line ends.
  configure_file(${packagingSource}/windows/README.txt ${packagingBuild}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${packagingSource}/windows/huelink.ini ${packagingBuild}/windows-huelink.ini @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${packagingBuild}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS huelink huelink_console RUNTIME DESTINATION ${windowsFolder} COMPONENT windows)
  install(FILES ${packagingBuild}/windows-huelink.ini DESTINATION ${windowsFolder} RENAME huelink.ini
          COMPONENT windows)
  install(FILES ${packagingBuild}/README.txt ${packagingBuild}/LICENSE.txt DESTINATION ${windowsFolder}
          COMPONENT windows)
  install(FILES ${sketchFiles} DESTINATION ${windowsFolder}/huelink-receiver COMPONENT windows)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${windowsFolder})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  include(${PROJECT_SOURCE_DIR}/cmake/windows-installer.cmake)
  include(CPack)
  return()
endif()

# ---- Linux: the machine the packages are for ------------------------------

# From the compiler's multiarch name for the machine it builds for (the
# cross compiler's in a cross build): Debian's name for the architecture
# (the .deb's), the tarball's name, and how the portable folder's README
# names the machine (wrapped to go before " with an X11 desktop, ..."). A
# PC's tarball keeps the name it always had (x86_64).
function(linuxMachine)
  if(CMAKE_LIBRARY_ARCHITECTURE STREQUAL "x86_64-linux-gnu")
    set(debian amd64)
    set(tarball x86_64)
    set(system "A 64-bit PC Linux")
  elseif(CMAKE_LIBRARY_ARCHITECTURE STREQUAL "aarch64-linux-gnu")
    set(debian arm64)
    set(tarball arm64)
    set(system "A 64-bit Arm Linux (such as the 64-bit Raspberry Pi OS on a Raspberry Pi\n3, 4, 5 or Zero 2 W)")
  elseif(CMAKE_LIBRARY_ARCHITECTURE STREQUAL "arm-linux-gnueabihf")
    set(debian armhf)
    set(tarball armhf)
    string(CONCAT system "A 32-bit Arm Linux on an ARMv7 processor or later (such as the 32-bit\n"
                         "Raspberry Pi OS on a Raspberry Pi 2, 3, 4 or 5; not the Pi 1, Zero or\nZero W)")
  else()
    # Built from source elsewhere: dpkg names the architecture.
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE debian OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
    set(tarball ${CMAKE_SYSTEM_PROCESSOR})
    set(system "A Linux (${CMAKE_SYSTEM_PROCESSOR})")
  endif()
  set(huelinkDebianArch ${debian} PARENT_SCOPE)
  set(huelinkLinuxArch ${tarball} PARENT_SCOPE)
  set(huelinkLinuxSystem ${system} PARENT_SCOPE)
endfunction()
linuxMachine()
set(huelinkTarballName huelink-${PROJECT_VERSION}-linux-${huelinkLinuxArch})

# ---- Linux: the icon, drawn from the colour field at build time ----------

include(${PROJECT_SOURCE_DIR}/tools/make-icon/tool.cmake)
set(iconFiles "")
foreach(size IN LISTS huelinkIconSizes)
  set(icon ${packagingBuild}/icons/${size}x${size}/huelink.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packagingBuild}/icons/${size}x${size}
    COMMAND ${huelinkMakeIcon} ${size} ${icon}
    DEPENDS ${huelinkMakeIcon}
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND iconFiles ${icon})
endforeach()

# ---- Linux: the desktop files, man page and Debian documents -------------

configure_file(${packagingSource}/huelink.desktop ${packagingBuild}/${huelinkAppId}.desktop @ONLY)
configure_file(${packagingSource}/huelink.metainfo.xml ${packagingBuild}/${huelinkAppId}.metainfo.xml @ONLY)
configure_file(${packagingSource}/huelink.1 ${packagingBuild}/huelink.1 @ONLY)
configure_file(${packagingSource}/debian/changelog ${packagingBuild}/debian/changelog @ONLY)
configure_file(${packagingSource}/debian/copyright ${packagingBuild}/debian/copyright @ONLY)

set(sketchWhere [=[This copy of the sketch is in
`/usr/share/doc/huelink/examples/huelink-receiver/`, which is not yours to
write: copy the folder into your sketchbook first.

```sh
cp -r /usr/share/doc/huelink/examples/huelink-receiver ~/Arduino/
```]=])
set(sketchSettings [=[That is your own `~/.config/huelink/huelink.ini`; without it, huelink
reads `/etc/huelink/huelink.ini`, which every user starts with.
`huelink --list-ports` shows which port number is the board, and
`/usr/share/doc/huelink/README.gz` takes you through the first run.]=])
sketchReadme(${packagingBuild}/deb/huelink-receiver/README.md)
set(debSketchFiles ${sketchFiles})
set(sketchWhere [=[This copy of the sketch is the folder `huelink-receiver` in the unpacked
folder `huelink-@PROJECT_VERSION@`, beside the program. From the folder you
unpacked it in:

```sh
cp -r huelink-@PROJECT_VERSION@/huelink-receiver ~/Arduino/
```]=])
set(sketchSettings [=[That is the `huelink.ini` beside the program in the folder
`huelink-@PROJECT_VERSION@`. `./huelink --list-ports`, run there, shows which
port number is the board, and the `README` there takes you through the
first run.]=])
sketchReadme(${packagingBuild}/portable/huelink-receiver/README.md)
set(portableSketchFiles ${sketchFiles})

set(huelinkCommand huelink)
set(settingsFolderCommand "mkdir -p ~/.config/huelink && cd ~/.config/huelink")
set(settingsNote "The package's program is in /usr/bin, where no settings are kept, so your
own go in ~/.config/huelink/.")
set(sketchFolder /usr/share/doc/huelink/examples/huelink-receiver/)
set(sketchReadmeFile ${sketchFolder}README.md)
linuxReadme("huelink ${PROJECT_VERSION} for Debian and Ubuntu" first-run-deb.txt ${packagingBuild}/deb/README)
set(settingsPlaceNote "These are the settings every user starts with. Your own go in
~/.config/huelink/huelink.ini (under $XDG_CONFIG_HOME when that is set),
which huelink reads instead of this file when it exists, with any comN
links (com3 for COM3) beside it. More in /usr/share/doc/huelink/README.gz
and \"man huelink\".")
linuxSettings(${packagingBuild}/deb/huelink.ini)

set(huelinkCommand ./huelink)
set(settingsFolderCommand "cd huelink-${PROJECT_VERSION}       # this folder")
set(settingsNote "The huelink.ini in this folder, beside the program, comes first, so it
is the one read: keep your settings and comN links here.")
set(sketchFolder "huelink-receiver/ (in this folder)")
set(sketchReadmeFile huelink-receiver/README.md)
linuxReadme("huelink ${PROJECT_VERSION} for Linux (${huelinkLinuxArch}), portable folder" first-run-portable.txt
            ${packagingBuild}/README)
set(settingsPlaceNote "huelink reads this file, beside the program, before any other: keep your
settings here, with any comN links (com3 for COM3) beside it. More in the
README beside it.")
linuxSettings(${packagingBuild}/huelink.ini)

# Debian wants the man page and the changelog compressed, without a time
# stamp in the gzip header (-n), so that a rebuild gives the same bytes.
function(addGzipped source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${output}")
endfunction()
addGzipped(${packagingBuild}/huelink.1 ${packagingBuild}/huelink.1.gz)
addGzipped(${packagingBuild}/debian/changelog ${packagingBuild}/changelog.gz)
# And any other document over 4 kB: the users' README.
addGzipped(${packagingBuild}/deb/README ${packagingBuild}/README.gz)
add_custom_target(huelink_package_files ALL
  DEPENDS ${iconFiles} ${packagingBuild}/huelink.1.gz ${packagingBuild}/changelog.gz ${packagingBuild}/README.gz)

# ---- Linux: the system install --------------------------------------------

install(TARGETS huelink RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT system)
# A stripped install (cpack's) also drops the compiler's notes, as Debian's
# own packages do; plain strip keeps them.
function(installDropNotes program component)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program}\" COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT ${component} ${ARGN})
endfunction()
installDropNotes(${CMAKE_INSTALL_BINDIR}/huelink system)
install(FILES ${packagingBuild}/deb/huelink.ini DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/huelink
        COMPONENT system)
install(FILES ${packagingBuild}/${huelinkAppId}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT system)
install(FILES ${packagingBuild}/${huelinkAppId}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT system)
foreach(size IN LISTS huelinkIconSizes)
  install(FILES ${packagingBuild}/icons/${size}x${size}/huelink.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT system)
endforeach()
install(FILES ${packagingBuild}/huelink.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT system)
install(FILES ${packagingBuild}/README.gz ${packagingBuild}/debian/copyright ${packagingBuild}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT system)
install(FILES ${debSketchFiles} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/huelink-receiver COMPONENT system)

# ---- Linux: the portable folder (only on request: --component portable) ---

set(portableFolder huelink-${PROJECT_VERSION})
install(TARGETS huelink RUNTIME DESTINATION ${portableFolder} COMPONENT portable EXCLUDE_FROM_ALL)
installDropNotes(${portableFolder}/huelink portable EXCLUDE_FROM_ALL)
install(FILES ${packagingBuild}/huelink.ini ${packagingBuild}/README ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${portableFolder} COMPONENT portable EXCLUDE_FROM_ALL)
install(FILES ${portableSketchFiles} DESTINATION ${portableFolder}/huelink-receiver COMPONENT portable
        EXCLUDE_FROM_ALL)

# ---- CPack: the .deb and the .tar.gz ---------------------------------------

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME huelink)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${huelinkMaintainer})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${huelinkSummary})
set(CPACK_PACKAGE_DESCRIPTION_FILE ${packagingSource}/debian/description)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/packaging-generators.cmake)
# Read by packaging-generators.cmake when cpack runs.
set(CPACK_HUELINK_BUILD_DIR ${PROJECT_BINARY_DIR})
set(CPACK_HUELINK_TARBALL_NAME ${huelinkTarballName})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${huelinkDebianArch})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${huelinkHomepage})
# The run-time libraries (SDL2's above all) from what the binary links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The default settings are a conffile: an edited /etc/huelink/huelink.ini
# survives an upgrade.
configure_file(${packagingSource}/debian/conffiles ${packagingBuild}/debian/conffiles COPYONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packagingBuild}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
