# Cross-compiles the 32-bit Windows build with mingw-w64. The posix thread
# model is needed for std::mutex, which GoogleTest uses.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZORVA_MINGW_PREFIX i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${ZORVA_MINGW_PREFIX}-gcc-posix ${ZORVA_MINGW_PREFIX}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${ZORVA_MINGW_PREFIX}-g++-posix ${ZORVA_MINGW_PREFIX}-g++)
find_program(CMAKE_RC_COMPILER NAMES ${ZORVA_MINGW_PREFIX}-windres windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZORVA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

find_program(ZORVA_WINE wine)
if(ZORVA_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZORVA_WINE})
endif()
