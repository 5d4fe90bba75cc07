# Writes OUT, a C++ source holding every FOLDER/*.txt as a string constant.
file(GLOB files ${FOLDER}/*.txt)
list(SORT files)
set(entries "")
foreach(file ${files})
  get_filename_component(name ${file} NAME)
  file(READ ${file} text)
  string(FIND "${text}" ")starter\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file}: the text may not hold )starter\"")
  endif()
  string(APPEND entries "    {\"${name}\", R\"starter(${text})starter\"},\n")
endforeach()
file(WRITE ${OUT}.new "// Generated from resources/starter; do not edit.
#include \"database/starter/starter_data.h\"

namespace velto::db::starter {

namespace {
constexpr SourceFile files[] = {
${entries}};
} // namespace

std::span<const SourceFile> built_in_files()
{
    return files;
}

} // namespace velto::db::starter
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
