# Installation and packages. `cmake --install <build>` puts the program
# and its documents in place; `cpack` in the build makes a .deb on Linux
# and a zip on Windows.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME refkanji)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "edit text with numeric character references in a plain-text editor")
set(CPACK_PACKAGE_CONTACT "refkanji maintainers")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # What a Windows user unpacks: the program, a sample of its settings
  # file (CP932, CR LF) and a read-me in Japanese (UTF-8 with a BOM, which
  # every Notepad recognises).
  install(TARGETS refkanji RUNTIME DESTINATION .)
  install(FILES packaging/windows/refkanji.ini packaging/windows/readme.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_PACKAGE_FILE_NAME refkanji-${PROJECT_VERSION}-win32)
  else()
    set(CPACK_PACKAGE_FILE_NAME refkanji-${PROJECT_VERSION}-win64)
  endif()
else()
  install(TARGETS refkanji RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES doc/refkanji.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES doc/ja/refkanji.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
  install(FILES packaging/refkanji.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME refkanji)
  install(FILES packaging/refkanji.ini README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES examples/sample-utf8.txt examples/sample-cp932.txt
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION text)
  # A cross build is packaged for the processor it was built for, not for
  # the build machine's, which is what dpkg would name.
  if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  endif()
  # The libraries it links (libc6, libstdc++6, libgcc-s1), as dpkg-shlibdeps
  # finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "refkanji copies a text file whose characters may be written as numeric\ncharacter references (&#x3042;) into a UTF-8 work file with the\ncharacters themselves, runs your editor on it, and writes the text back\nin the file's encoding (CP932 or UTF-8), characters outside JIS X 0208\nas references.")
endif()

include(CPack)
