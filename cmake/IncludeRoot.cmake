# mdgps_include_root(<target> <folder>)
#
# Gives <target> an include root of its own that shows <folder> and nothing
# beside it: a folder in the build tree holding one symbolic link named like
# <folder>.  Headers are still written "<name>/File.h", but a library (or
# tool, or test) finds them only when it links <target>, so a folder cannot
# use the headers of a library it does not link.
function(mdgps_include_root target folder)
  get_filename_component(_name "${folder}" NAME)
  set(_root "${CMAKE_BINARY_DIR}/include-roots/${target}")
  file(MAKE_DIRECTORY "${_root}")
  if(NOT IS_SYMLINK "${_root}/${_name}")
    file(CREATE_LINK "${folder}" "${_root}/${_name}" SYMBOLIC)
  endif()
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${_root}")
  else()
    target_include_directories(${target} PUBLIC "${_root}")
  endif()
endfunction()
