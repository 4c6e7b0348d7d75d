# Each subsystem folder contributes every .cpp it holds, except program entry points
# (files named *_main.cpp), which belong to their executables.
function(tavo_collect_sources out)
    set(_all)
    foreach(_dir IN LISTS ARGN)
        file(GLOB _files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${_dir}/*.cpp)
        list(FILTER _files EXCLUDE REGEX ".*_main\\.cpp$")
        list(APPEND _all ${_files})
    endforeach()
    set(${out} ${_all} PARENT_SCOPE)
endfunction()

# A library's sources compiled as a few combined sources (TAVO_UNITY_LIBRARIES): the headers every
# source of a folder includes are parsed once per combined source instead of once per source,
# most of a program file's compile. A source's internal names (in its unnamed namespace, or
# static) therefore differ from those of the other sources of its folder.
function(tavo_combine_sources target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${TAVO_UNITY_LIBRARIES}
        UNITY_BUILD_BATCH_SIZE ${TAVO_UNITY_BATCH})
endfunction()
