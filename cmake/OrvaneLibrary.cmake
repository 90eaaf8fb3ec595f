include(Layers)

# orvane_add_library(<folder> SOURCES <files>... [LINKS <libraries>...])
#
# Builds one folder of the program into the static library orvane_<folder>,
# linked to the libraries of the layers it builds on (cmake/Layers.cmake)
# and to the outside libraries given in LINKS. The library's include path
# holds its own folder and, through what it links, the folders below it,
# and nothing else: each folder is reached through a root of its own in the
# build tree that holds only a link to that folder. An include from a
# folder above therefore does not compile.
function(orvane_add_library folder)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LINKS")
  if(NOT folder IN_LIST ORVANE_LAYERS)
    message(FATAL_ERROR "${folder} is not a layer of cmake/Layers.cmake")
  endif()
  set(target orvane_${folder})
  qt_add_library(${target} STATIC ${ARG_SOURCES})
  set(root ${PROJECT_BINARY_DIR}/include-roots/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
  set(layers ${ORVANE_LAYER_USES_${folder}})
  list(TRANSFORM layers PREPEND orvane_)
  target_link_libraries(${target} PUBLIC ${layers} ${ARG_LINKS})
endfunction()
