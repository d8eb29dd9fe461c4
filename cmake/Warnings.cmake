# Every project target calls qorvex_target_defaults() so warnings and sanitizers stay in one place.
add_library(qorvex_warnings INTERFACE)
target_compile_options(qorvex_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough -Wformat=2)
# GCC 12 reports -Wrestrict and -Wnull-dereference inside libstdc++ and Asio at -O3 where nothing
# overlaps or is null (false positives that come and go with inlining); clang keeps checking them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(qorvex_warnings INTERFACE -Wno-restrict)
else()
    target_compile_options(qorvex_warnings INTERFACE -Wnull-dereference)
endif()
if(QORVEX_WERROR)
    target_compile_options(qorvex_warnings INTERFACE -Werror)
endif()

function(qorvex_target_defaults target)
    target_link_libraries(${target} PRIVATE qorvex_warnings qorvex_sanitizers)
endfunction()
