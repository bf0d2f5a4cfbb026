# Writes a C++ file that holds the bytes of INPUT as an array named NAME in
# namespace NAMESPACE, with its size: how a data file is compiled into a
# program that may not open it at run time (the editor's private root holds
# none of the system's data files). cmake -DINPUT= -DOUTPUT= -DNAME= -DNAMESPACE= -P
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
# Sixteen bytes to a line, so a compiler's diagnostics stay readable.
string(REGEX REPLACE "((0x..,){16})" "\\1\n" hex "${hex}")
file(WRITE "${OUTPUT}.new"
    "// Generated from ${INPUT} by cmake/embed_bytes.cmake: do not edit.\n"
    "#include <cstddef>\n\n"
    "namespace ${NAMESPACE} {\n"
    "extern const unsigned char ${NAME}[];\n"
    "extern const std::size_t ${NAME}Size;\n"
    "const unsigned char ${NAME}[] = {\n${hex}\n};\n"
    "const std::size_t ${NAME}Size = ${bytes};\n"
    "}  // namespace ${NAMESPACE}\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
