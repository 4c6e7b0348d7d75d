# Precompiled headers. Most of a program file's compile time is spent parsing the standard
# headers, and most of a test file's parsing GoogleTest and GoogleMock: each is parsed once per
# target instead. With GCC 12 only the test programs use one: their combined sources are big
# enough for loading it to cost less than parsing the test framework in each, and they are
# compiled without optimisation. GCC loses the system-header mark of what a precompiled header holds and
# reports false array-bounds warnings in the inlined string code of optimised program files.
# Every source still includes what it uses; the build without them (-DTAVO_PCH=OFF, or GCC's
# program files) shows a missing include.
set(TAVO_STANDARD_HEADERS
    <algorithm> <array> <cctype> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
    <functional> <map> <memory> <string> <string_view> <utility> <vector>)
set(TAVO_USE_PCH OFF)
set(TAVO_USE_TEST_PCH OFF)
if(TAVO_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(TAVO_USE_PCH ON)
    set(TAVO_USE_TEST_PCH ON)
elseif(TAVO_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(TAVO_USE_TEST_PCH ON)
endif()

# tavo_precompile_standard_headers(TARGET [OWNER]): with OWNER, a target compiled with the same
# options and definitions, the owner's precompiled header serves TARGET too. The layers above the
# runtime share the runtime's: with each library one combined source (test.sh's builds) a header
# of its own was made for a single source, which parsed the standard headers as often as before
# and then wrote and read them again.
function(tavo_precompile_standard_headers target)
    if(NOT TAVO_USE_PCH)
        return()
    endif()
    if(ARGC GREATER 1)
        target_precompile_headers(${target} REUSE_FROM ${ARGV1})
    else()
        target_precompile_headers(${target} PRIVATE ${TAVO_STANDARD_HEADERS})
    endif()
endfunction()
