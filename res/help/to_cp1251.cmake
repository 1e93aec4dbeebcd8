# Copies the help sources into the folder where chmcmd compiles them,
# converting them from UTF-8 (the encoding of every source in this project)
# to Windows-1251, which the help viewer and its contents and index panes
# read for a Russian help file. Pages declare charset=utf-8 here; the copies
# declare charset=windows-1251.
#
#   cmake -DSOURCE_DIR=<res/help> -DSTAGE_DIR=<folder> -DICONV=<iconv> -P to_cp1251.cmake
#
# Fails, and so fails the build, when a page does not declare its charset or
# holds a character that Windows-1251 lacks.
foreach(var SOURCE_DIR STAGE_DIR ICONV)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "to_cp1251.cmake: ${var} is not set")
    endif()
endforeach()

# The stage folder is the working folder of the commands that follow, so it
# is emptied, not removed.
file(MAKE_DIRECTORY "${STAGE_DIR}")
file(GLOB old_files "${STAGE_DIR}/*")
if(old_files)
    file(REMOVE_RECURSE ${old_files})
endif()

set(utf8_meta "charset=utf-8")
set(cp1251_meta "charset=windows-1251")

file(GLOB sources RELATIVE "${SOURCE_DIR}"
    "${SOURCE_DIR}/*.htm" "${SOURCE_DIR}/*.hhp" "${SOURCE_DIR}/*.hhc"
    "${SOURCE_DIR}/*.hhk" "${SOURCE_DIR}/*.css")
foreach(name ${sources})
    set(input "${SOURCE_DIR}/${name}")
    if(name MATCHES "\\.(htm|hhc|hhk)$")
        file(READ "${input}" text)
        string(FIND "${text}" "${utf8_meta}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${input}: no <meta ... ${utf8_meta}> to turn into ${cp1251_meta}")
        endif()
        string(REPLACE "${utf8_meta}" "${cp1251_meta}" text "${text}")
        set(input "${STAGE_DIR}/${name}.utf-8")
        file(WRITE "${input}" "${text}")
    endif()
    execute_process(COMMAND "${ICONV}" -f UTF-8 -t CP1251 "${input}"
        OUTPUT_FILE "${STAGE_DIR}/${name}"
        ERROR_VARIABLE iconv_error
        RESULT_VARIABLE iconv_result)
    if(NOT iconv_result EQUAL 0)
        message(FATAL_ERROR "${SOURCE_DIR}/${name}: not convertible to Windows-1251: ${iconv_error}")
    endif()
    if(NOT input STREQUAL "${SOURCE_DIR}/${name}")
        file(REMOVE "${input}")
    endif()
endforeach()
