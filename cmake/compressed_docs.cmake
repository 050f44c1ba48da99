# velmora_compress(FILE): makes FILE.gz from FILE of the current binary folder
# as part of the build. -n leaves out the name and time, so that the same file
# always gives the same bytes.
function(velmora_compress file)
    add_custom_command(OUTPUT ${file}.gz
                       COMMAND gzip -9nkf ${file}
                       DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${file}
                       VERBATIM)
    string(MAKE_C_IDENTIFIER "compress_${file}" target)
    add_custom_target(${target} ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz)
endfunction()

# velmora_add_man_page(SOURCE): configures the man page SOURCE (NAME.SECTION.in)
# with the version and date, and installs it compressed, as Debian's policy
# asks; man reads it so on every system. Unix only.
function(velmora_add_man_page source)
    if(NOT UNIX)
        return()
    endif()
    get_filename_component(page ${source} NAME_WLE)
    string(REGEX MATCH "[0-9]$" section ${page})
    configure_file(${source} ${CMAKE_CURRENT_BINARY_DIR}/${page} @ONLY)
    velmora_compress(${page})
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
