# Files that declare their own link dependencies on a line of their own:
#   // deps: norvale::cloud norvale::foundation
# so that adding a benchmark or a fuzz target never edits a shared list.
function(norvale_read_deps file out)
  file(STRINGS ${file} _line REGEX "^// deps:" LIMIT_COUNT 1)
  string(REGEX REPLACE "^// deps:[ ]*" "" _line "${_line}")
  separate_arguments(_deps UNIX_COMMAND "${_line}")
  set(${out} ${_deps} PARENT_SCOPE)
endfunction()
