# Writes OUT, a C++ source holding each file of NAMES (in DIR) as it is on
# disk, for tests that also run where the source tree is out of reach.
#   cmake -DDIR=... -DNAMES=a.txt;b.txt -DOUT=... -P embed_files.cmake
set(body "// Generated from ${DIR} by tests/support/embed_files.cmake.\n#include \"tests/support/embedded_files.h\"\n\nnamespace {\n")
set(table "")
set(index 0)
foreach(name IN LISTS NAMES)
    file(READ "${DIR}/${name}" hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
    string(APPEND body "const unsigned char kFile${index}[${size} + 1] = {\n${bytes}0};\n")
    string(APPEND table "    {\"${name}\", kFile${index}, ${size}},\n")
    math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "} // namespace\n\nconst EmbeddedFile kEmbeddedFiles[] = {\n${table}};\nconst size_t kEmbeddedFileCount = ${index};\n")
file(WRITE "${OUT}.new" "${body}")
file(RENAME "${OUT}.new" "${OUT}")
