# Installation and the Debian package of the native build: zelkard in bin/, its manual page,
# and, when their paths are given, the programs of the Windows and DOS builds in a share folder.
#
#   VELDOR_VL95UNST_EXE  VL95UNST.EXE of the windows preset (build/windows/uninstall/VL95UNST.EXE)
#   VELDOR_ZELKARD_EXE   ZELKARD.EXE of the dos preset
#
# Both are empty by default, and nothing is looked for: a path that is given must name a built
# program when the install or the package is made.
include(GNUInstallDirs)

set(VELDOR_VL95UNST_EXE "" CACHE FILEPATH
    "VL95UNST.EXE to install into the share folder (empty: none)")
set(VELDOR_ZELKARD_EXE "" CACHE FILEPATH
    "ZELKARD.EXE to install into the share folder (empty: none)")
set(VELDOR_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/veldor-kit)

install(TARGETS zelkard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian's manual pages are compressed; -n keeps the archive free of names and times.
set(man_page ${CMAKE_SOURCE_DIR}/docs/zelkard.1)
set(man_page_gz ${CMAKE_BINARY_DIR}/man/zelkard.1.gz)
add_custom_command(
  OUTPUT ${man_page_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${man_page} ${man_page_gz}
  DEPENDS ${man_page}
  COMMENT "Compressing the manual page zelkard(1)"
  VERBATIM)
add_custom_target(man_pages ALL DEPENDS ${man_page_gz})
install(FILES ${man_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# /usr/share/doc/veldor-kit: the copyright file, the changelog (changelog.gz, as Debian names
# it for a package without a Debian revision) and the user part of README.md.
set(doc_dir ${CMAKE_BINARY_DIR}/doc)
set(changelog_gz ${doc_dir}/changelog.gz)
set(readme_gz ${doc_dir}/README.md.gz)
add_custom_command(
  OUTPUT ${changelog_gz} ${readme_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_dir}
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/cmake/debian/changelog
          ${changelog_gz}
  COMMAND sh -c "awk -f \"$0\" \"$1\" | gzip -9nc > \"$2\""
          ${CMAKE_SOURCE_DIR}/cmake/debian/readme-user-part.awk ${CMAKE_SOURCE_DIR}/README.md
          ${readme_gz}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog
          ${CMAKE_SOURCE_DIR}/cmake/debian/readme-user-part.awk ${CMAKE_SOURCE_DIR}/README.md
  COMMENT "Compressing the changelog and the README's user part"
  VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${changelog_gz} ${readme_gz})
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${changelog_gz} ${readme_gz}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veldor-kit)

foreach(program IN ITEMS VELDOR_VL95UNST_EXE VELDOR_ZELKARD_EXE)
  if(${program})
    install(FILES ${${program}} DESTINATION ${VELDOR_SHARE_DIR})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veldor-kit)
set(CPACK_PACKAGE_VERSION 2.53)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "VELDOR maintenance kit: ZELKARD keeps PCs bootable through the BIOS disk service")
set(CPACK_PACKAGE_CONTACT "VELDOR kit maintainers <kit@veldor.invalid>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
# The libraries come from dpkg-shlibdeps; the programs zelkard runs are named here: mtools
# (mdir, mattrib, mcopy, minfo) for the FAT file systems. It runs no other program.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS mtools)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION
    "zelkard runs the DOS boot-record utility ZELKARD on Linux, on disk images and
block devices: it saves the first track of a floppy or hard disk and puts its
first sector back, writes standard boot records, keeps rescue records of the
boot records of all hard disks, searches a disk for them and writes them back.")
include(CPack)
