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
    # The engine links every Host topic through one list, so a new topic needs no edit elsewhere.
    if(name MATCHES "^Host")
        set_property(GLOBAL APPEND PROPERTY SONARIUM_HOST_LIBRARIES ${name})
    endif()
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt of its own (one per Host topic).
function(sonarium_add_subfolders)
    file(GLOB entries LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
    list(SORT entries)
    foreach(entry IN LISTS entries)
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${entry}/CMakeLists.txt")
            add_subdirectory("${entry}")
        endif()
    endforeach()
endfunction()

# The sources of a subsystem library: every .cpp under the given folders.
function(sonarium_sources variable)
    set(sources)
    foreach(folder IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
        list(APPEND sources ${found})
    endforeach()
    list(SORT sources)
    set(${variable} ${sources} PARENT_SCOPE)
endfunction()
