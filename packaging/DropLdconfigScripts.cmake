# CPack post-build script: takes CPack's own ldconfig-only postinst and postrm out of each .deb,
# and keeps the ones we ship (CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA).
#
# CPack adds them whenever a shared library lies below /usr/lib and we ship no script of that
# name; our libraries lie in the program's private folder, which the loader's cache never covers. A
# script that holds anything else is an error: it was written on purpose and must stay.
# The package is unpacked and built again with dpkg-deb, files owned by root as CPack had them.
set(velmora_ldconfig_script_regex
    "^#!/bin/sh\n\nset -e\n\nif \\[ \"\\$1\" = \"(configure|remove)\" \\]; then\n\tldconfig\nfi\n$")

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    if(NOT deb MATCHES "\\.deb$")
        continue()
    endif()
    set(tree ${deb}.tree)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND dpkg-deb --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    set(dropped)
    foreach(script postinst postrm)
        if(NOT EXISTS ${tree}/DEBIAN/${script})
            continue()
        endif()
        file(READ ${tree}/DEBIAN/${script} text)
        # Ours (CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA) stay as they were written.
        set(ours)
        foreach(extra IN LISTS CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA)
            get_filename_component(name ${extra} NAME)
            if(name STREQUAL script)
                file(READ ${extra} ours)
            endif()
        endforeach()
        if(ours AND text STREQUAL ours)
            continue()
        endif()
        if(NOT text MATCHES "${velmora_ldconfig_script_regex}")
            message(FATAL_ERROR "${deb}: DEBIAN/${script} does more than run ldconfig:\n${text}")
        endif()
        file(REMOVE ${tree}/DEBIAN/${script})
        list(APPEND dropped ${script})
    endforeach()
    if(dropped)
        execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${deb}
                        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
        message(STATUS "Dropped the ldconfig-only ${dropped} from ${deb}")
    endif()
    file(REMOVE_RECURSE ${tree})
endforeach()
