# Writes OUTPUT, a C++ source that holds every scheme file of INPUT_DIR as a string, so that the
# built-in schemes need no files at run time.
file(GLOB inputs "${INPUT_DIR}/*.json")
list(SORT inputs)
set(body "")
foreach(input IN LISTS inputs)
    get_filename_component(name "${input}" NAME_WE)
    file(READ "${input}" text)
    string(FIND "${text}" ")scheme\"" clash)
    if(NOT clash EQUAL -1)
        message(FATAL_ERROR "${input} holds the string's end marker")
    endif()
    string(APPEND body "    {\"${name}\", R\"scheme(${text})scheme\"},\n")
endforeach()
file(WRITE "${OUTPUT}.new" "// Made by conversion/schemes/embed.cmake from conversion/schemes/data: do not edit.
#include \"conversion/schemes/BuiltInSchemeFiles.h\"

namespace viralon::detail {

namespace {
constexpr BuiltInSchemeFile kFiles[] = {
${body}};
} // namespace

std::span<const BuiltInSchemeFile> builtInSchemeFiles()
{
    return kFiles;
}

} // namespace viralon::detail
")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUTPUT}.new" "${OUTPUT}")
