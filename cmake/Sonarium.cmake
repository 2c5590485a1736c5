# Our libraries register file types, codecs, error texts and the like during static initialisation, so every
# link of one of them keeps all of its objects. All links between our own targets go through this function, so
# that each library is linked with the one same feature everywhere.
function(sonarium_link target scope)
    set(items)
    foreach(library IN LISTS ARGN)
        list(APPEND items "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
    endforeach()
    target_link_libraries(${target} ${scope} ${items})
endfunction()

# sonarium_library(NAME SOURCES ... [LINK ours...] [EXTERNAL theirs...])
function(sonarium_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK;EXTERNAL;INCLUDE" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE})
    if(ARG_LINK)
        sonarium_link(${name} PUBLIC ${ARG_LINK})
    endif()
    if(ARG_EXTERNAL)
        target_link_libraries(${name} PUBLIC ${ARG_EXTERNAL})
    endif()
endfunction()
