# velmora_add_version_resource(TARGET DESCRIPTION [RESOURCE_LINES...]): gives
# a Windows program the project's version resource, with more resource lines
# (an icon, a manifest) where given.
function(velmora_add_version_resource target description)
    # The copyright line of the licence, as it stands there.
    file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE VELMORA_RC_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
    set(VELMORA_RC_NAME ${target})
    set(VELMORA_RC_DESCRIPTION ${description})
    list(JOIN ARGN "\n" VELMORA_RC_EXTRA)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version_resource.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
