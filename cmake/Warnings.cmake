# Every project target calls qorvex_target_defaults() so warnings and sanitizers stay in one place.
add_library(qorvex_warnings INTERFACE)
target_compile_options(qorvex_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough -Wformat=2)
if(QORVEX_WERROR)
    target_compile_options(qorvex_warnings INTERFACE -Werror)
endif()

function(qorvex_target_defaults target)
    target_link_libraries(${target} PRIVATE qorvex_warnings qorvex_sanitizers)
endfunction()
