# Writes OUTPUT (a C++ source) holding each script of SCRIPTS as a string_view constant.
# Called with -DOUTPUT=... -DSCRIPTS="name=path|name=path".
set(body "// Generated from framework/js at build time.\n#include \"embedded_scripts.h\"\n\nnamespace zelvo::scripts {\n")
string(REPLACE "|" ";" SCRIPTS "${SCRIPTS}")
foreach(item IN LISTS SCRIPTS)
  string(REPLACE "=" ";" pair "${item}")
  list(GET pair 0 name)
  list(GET pair 1 path)
  file(READ "${path}" content)
  string(APPEND body "extern const std::string_view ${name} = R\"zelvo_js(${content})zelvo_js\";\n")
endforeach()
string(APPEND body "}  // namespace zelvo::scripts\n")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
