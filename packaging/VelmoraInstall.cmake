# Helpers for the files an install holds beyond targets: gzipped documents and manual pages.
# Included from the top-level CMakeLists.txt before any folder, so that every folder (cli/ too)
# can install its own manual page with one line:
#
#   velmora_install_man_page(velmora-firmware-cli.1)
#
# The target velmora_install_files builds everything an install takes (scripts/package builds
# only it, not the tests); a folder that installs a target of its own adds it with
# add_dependencies(velmora_install_files <target>).
include(GNUInstallDirs)

add_custom_target(velmora_install_files)

# velmora_install_gzipped(SOURCE DESTINATION [RENAME NAME])
# Installs SOURCE compressed as Debian wants it (gzip -9n: best compression, no name or time
# stamp, so that rebuilds give the same bytes) into DESTINATION as NAME.gz (default: SOURCE's
# file name). The compression runs at build time, as part of velmora_install_files.
function(velmora_install_gzipped source destination)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "RENAME" "")
    get_filename_component(source ${source} ABSOLUTE)
    get_filename_component(name ${source} NAME)
    if(arg_RENAME)
        set(name ${arg_RENAME})
    endif()
    string(MAKE_C_IDENTIFIER "${destination}/${name}" key)
    set(output ${CMAKE_BINARY_DIR}/gzipped/${key}/${name}.gz)
    get_filename_component(folder ${output} DIRECTORY)
    add_custom_command(OUTPUT ${output}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                       COMMAND sh -c "gzip -9nc \"$1\" >\"$2\"" sh ${source} ${output}
                       DEPENDS ${source}
                       COMMENT "Compressing ${name}" VERBATIM)
    add_custom_target(velmora_gz_${key} ALL DEPENDS ${output})
    add_dependencies(velmora_install_files velmora_gz_${key})
    install(FILES ${output} DESTINATION ${destination})
endfunction()

# velmora_install_man_page(SOURCE)
# Installs the roff manual page SOURCE, named PROGRAM.SECTION (e.g. velmora-firmware-update.1),
# gzipped into share/man/manSECTION.
function(velmora_install_man_page source)
    get_filename_component(name ${source} NAME)
    if(NOT name MATCHES "\\.([1-9])$")
        message(FATAL_ERROR "velmora_install_man_page: ${source} does not end in .SECTION")
    endif()
    velmora_install_gzipped(${source} ${CMAKE_INSTALL_MANDIR}/man${CMAKE_MATCH_1})
endfunction()
