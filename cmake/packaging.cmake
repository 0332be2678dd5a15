# Installation and packages. `cmake --install <build>` puts the program
# and its documents in place; `cpack` in the build makes a .deb on Linux
# and a zip on Windows.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME refkanji)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "edit text with numeric character references in a plain-text editor")
# The package's maintainer, in the form Debian asks for. The address is a
# placeholder under the reserved .invalid domain until the project has one.
set(REFKANJI_MAINTAINER "refkanji maintainers <maintainers@refkanji.invalid>"
    CACHE STRING "Name <address> of the Debian package's maintainer")
set(CPACK_PACKAGE_CONTACT "${REFKANJI_MAINTAINER}")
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
  # Debian's revision of the package: the changelog, the package's version
  # and its file name carry it.
  set(REFKANJI_DEBIAN_REVISION 1)
  set(REFKANJI_DEBIAN_VERSION ${PROJECT_VERSION}-${REFKANJI_DEBIAN_REVISION})
  configure_file(packaging/debian/changelog.in generated/changelog.Debian @ONLY)
  # Manual pages and the changelog go in compressed as Debian has them:
  # gzip -9, without a name or time stamp, so that builds are the same.
  set(compressed)
  foreach(pair "doc/refkanji.1:man/refkanji.1.gz" "doc/ja/refkanji.1:man/ja/refkanji.1.gz"
               "${CMAKE_BINARY_DIR}/generated/changelog.Debian:generated/changelog.Debian.gz")
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 input)
    list(GET pair 1 output)
    get_filename_component(input "${input}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(folder "${CMAKE_BINARY_DIR}/${output}" DIRECTORY)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND gzip -9nc ${input} > ${CMAKE_BINARY_DIR}/${output}
      DEPENDS ${input} VERBATIM)
    list(APPEND compressed ${CMAKE_BINARY_DIR}/${output})
  endforeach()
  add_custom_target(refkanji_compressed_docs ALL DEPENDS ${compressed})
  # Built with the program, so that installing after building the
  # program alone finds them.
  add_dependencies(refkanji refkanji_compressed_docs)

  install(TARGETS refkanji RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_BINARY_DIR}/man/refkanji.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/man/ja/refkanji.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
  install(FILES packaging/debian/copyright
                ${CMAKE_BINARY_DIR}/generated/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES packaging/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME refkanji)
  install(FILES packaging/refkanji.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME refkanji)
  install(FILES packaging/refkanji.ini README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES examples/sample-utf8.txt examples/sample-cp932.txt
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${REFKANJI_DEBIAN_REVISION})
  set(CPACK_DEBIAN_PACKAGE_SECTION text)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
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
