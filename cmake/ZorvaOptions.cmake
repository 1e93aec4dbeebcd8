# Build options and compiler flags shared by both configurations.

option(ZORVA_TESTS "Build the tests" ON)
option(ZORVA_SANITIZE "Native build: AddressSanitizer and UBSan" OFF)
option(ZORVA_FUZZ "Native clang build: libFuzzer targets" OFF)

set(_zorva_bench_default OFF)
if(NOT WIN32)
    find_package(benchmark QUIET)
    if(benchmark_FOUND AND NOT ZORVA_SANITIZE)
        set(_zorva_bench_default ON)
    endif()
endif()
option(ZORVA_BENCH "Build the benchmarks (native, needs Google Benchmark)" ${_zorva_bench_default})

set(ZORVA_WARNINGS $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter>)

if(ZORVA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32 AND MINGW)
    # The exe must run without libgcc or libstdc++ DLLs beside it.
    add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# Sources are UTF-8; the program's own texts must be Windows-1251 bytes. Only
# targets that hold such texts get this: the engine tests spell their
# fixtures in UTF-8 symbols.
function(zorva_cp1251_texts target)
    if(MINGW)
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fexec-charset=CP1251>)
    elseif(MSVC)
        target_compile_options(${target} PRIVATE /source-charset:utf-8 /execution-charset:.1251)
    endif()
endfunction()
