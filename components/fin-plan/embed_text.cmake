# Run as a script (cmake -P): writes OUTPUT, a C++ source whose function NAME in namespace
# NAMESPACE gives the bytes of INPUT as text.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" bytes "${bytes}")
get_filename_component(source_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new" "// Generated from ${source_name} at build time; do not edit.
#include <string_view>

namespace ${NAMESPACE} {

namespace {
constexpr unsigned char kBytes[${size}] = {
${bytes}
};
}  // namespace

std::string_view ${NAME}() {
  return std::string_view(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
}

}  // namespace ${NAMESPACE}
")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
