# Runs the built tool as the build will: exit status, message and output file.
# cmake -DTOOL=path/zorva-pictures -DWORK=scratch-dir -P command_line_test.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(expect what code pattern output)
    execute_process(COMMAND "${TOOL}" ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE err)
    string(STRIP "${err}" err)
    if(NOT result STREQUAL "${code}")
        message(FATAL_ERROR "${what}: exit status '${result}', expected ${code}; stderr: ${err}")
    endif()
    if(NOT err MATCHES "${pattern}")
        message(FATAL_ERROR "${what}: stderr '${err}' does not match '${pattern}'")
    endif()
    if(output STREQUAL "none" AND EXISTS "${WORK}/out")
        message(FATAL_ERROR "${what}: left an output file behind")
    endif()
    file(REMOVE "${WORK}/out")
endfunction()

file(WRITE "${WORK}/good.pic" "zorva-picture 1\nimage 5 5\nWWWWK\nW...#\nW.R#K\nW###K\nKKKKK\n")
file(WRITE "${WORK}/bad.pic" "zorva-picture 1\nimage 2 2\nKK\nK?\n")
file(WRITE "${WORK}/button.pic" "zorva-picture 1\nimage 5 5\nWWWWK\nW..#K\nW.R#K\nW###K\nKKKKK\n")

expect("no arguments" 2 "^usage: zorva-pictures" none)
expect("unknown command" 2 "^usage: zorva-pictures" none gif "${WORK}/good.pic" "${WORK}/out")
expect("bad pixel" 1 "^[^\n]*bad\\.pic:4: error: unknown pixel character '\\?' in column 2$" none
       bmp "${WORK}/bad.pic" "${WORK}/out")
expect("missing input" 1 "^[^\n]*missing\\.pic: error: cannot open for reading$" none
       ico "${WORK}/missing.pic" "${WORK}/out")
expect("not a button" 1 "good\\.pic:4: error: not a raised button face" none
       press "${WORK}/good.pic" "${WORK}/out")

expect("bitmap" 0 "^$" keep bmp "${WORK}/button.pic" "${WORK}/button.bmp")
file(SIZE "${WORK}/button.bmp" size)
if(NOT size EQUAL 138) # 118 header bytes and 5 rows of 4
    message(FATAL_ERROR "button.bmp has ${size} bytes, expected 138")
endif()

# What press writes must itself be a picture the tool reads.
expect("press" 0 "^$" keep press --latched "${WORK}/button.pic" "${WORK}/pressed.pic")
expect("pressed bitmap" 0 "^$" keep bmp "${WORK}/pressed.pic" "${WORK}/pressed.bmp")
