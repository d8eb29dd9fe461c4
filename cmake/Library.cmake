# qorvex_library(<name> [RECURSE] DEPS <targets...>)
# A static library made of every .cpp of the calling folder (and its sub-folders with RECURSE,
# except those with a CMakeLists.txt of their own, which make libraries of their own), with
# include paths rooted at src/. Libraries still without sources build from an empty file so
# their dependents can link them from the start.
function(qorvex_library name)
    cmake_parse_arguments(ARG "RECURSE" "" "DEPS" ${ARGN})
    if(ARG_RECURSE)
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
        file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
        foreach(list_file ${own_lists})
            get_filename_component(folder ${list_file} DIRECTORY)
            list(FILTER sources EXCLUDE REGEX "^${folder}/")
        endforeach()
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    if(NOT sources)
        set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
        file(WRITE ${sources} "")
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    qorvex_target_defaults(${name})
endfunction()

# qorvex_program(<name> DEPS <targets...>): one program from the calling folder's sources,
# written to <build>/bin/. What is installed, and into which package, is cmake/Packaging.cmake's.
function(qorvex_program name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    qorvex_target_defaults(${name})
endfunction()
