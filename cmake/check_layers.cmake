# Includes run one way: a file may include the headers of its own layer and
# of the layers below it, with no exceptions. The build runs this over every
# source and header and stops at a wrong-way include, naming the line that
# has it.
#   cmake -DROOT=<source tree> -DSTAMP=<file to touch> -P check_layers.cmake

cmake_minimum_required(VERSION 3.25)

# The layers from the bottom up, each a set of folders.
set(LAYERS
  # the core and the operating-system stand-ins it and everything above are
  # written against; the stand-ins wait and read settings through the core
  "apl/dudav/src|kernels|platform"
  "gui"
  "session"
  "com"
  "interop"
  "comms"
  "terminal"                  # the terminal front end
  "appmain")                  # the program entry and the composition root

function(layer_of path out)
  set(rank 0)
  foreach(entry IN LISTS LAYERS)
    if(path MATCHES "^(${entry})/")
      set(${out} ${rank} PARENT_SCOPE)
      return()
    endif()
    math(EXPR rank "${rank} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

set(faults "")
file(GLOB_RECURSE files RELATIVE "${ROOT}" LIST_DIRECTORIES false
     "${ROOT}/platform/*.h" "${ROOT}/platform/*.cpp"
     "${ROOT}/apl/dudav/src/*.h" "${ROOT}/apl/dudav/src/*.cpp"
     "${ROOT}/kernels/*.h" "${ROOT}/kernels/*.cpp" "${ROOT}/kernels/*.S"
     "${ROOT}/gui/*.h" "${ROOT}/gui/*.cpp" "${ROOT}/session/*.h" "${ROOT}/session/*.cpp"
     "${ROOT}/com/*.h" "${ROOT}/com/*.cpp" "${ROOT}/interop/*.h" "${ROOT}/interop/*.cpp"
     "${ROOT}/comms/*.h" "${ROOT}/comms/*.cpp" "${ROOT}/terminal/*.h" "${ROOT}/terminal/*.cpp"
     "${ROOT}/appmain/*.h" "${ROOT}/appmain/*.cpp")
foreach(file IN LISTS files)
  layer_of("${file}" own)
  if(own LESS 0)
    continue()
  endif()
  get_filename_component(dir "${file}" DIRECTORY)
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    # Resolved as the compiler does: a quoted name beside the file, then in
    # the core's folder; a bracketed one in the core's folder only (the one
    # folder of the tree given to the compiler). A name found in neither is
    # a system header.
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(name "${CMAKE_MATCH_1}")
      set(shown "\"${name}\"")
      set(bases "${dir}" "apl/dudav/src")
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      set(name "${CMAKE_MATCH_1}")
      set(shown "<${name}>")
      set(bases "apl/dudav/src")
    else()
      continue()
    endif()
    set(target "")
    foreach(base IN LISTS bases)
      if(EXISTS "${ROOT}/${base}/${name}")
        cmake_path(SET target NORMALIZE "${base}/${name}")
        break()
      endif()
    endforeach()
    if(target STREQUAL "")
      continue()
    endif()
    layer_of("${target}" theirs)
    if(theirs GREATER own)
      string(APPEND faults "  ${file}: #include ${shown} reaches up to ${target}\n")
    endif()
  endforeach()
endforeach()
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "Includes that run the wrong way (a layer includes only itself and the layers below):\n${faults}")
endif()
file(TOUCH "${STAMP}")
