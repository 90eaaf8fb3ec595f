# cmake -DROOT=<source tree> -P check_layers.cmake
#
# Fails when a file of one of the program's folders includes a header from a
# folder that is not below it. The layers, each above the ones it may use:
#   app       -> about, browsing, extraction, res, platform
#   about     -> res, platform
#   browsing  -> extraction, res, platform
#   extraction-> res, platform
#   res       -> platform
#   platform  -> (only itself)
# A relative include that climbs out of its folder ("../") fails as well.
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P check_layers.cmake")
endif()

set(layers platform res extraction browsing about app)
set(allowed_platform platform)
set(allowed_res res platform)
set(allowed_extraction extraction res platform)
set(allowed_browsing browsing extraction res platform)
set(allowed_about about res platform)
set(allowed_app app about browsing extraction res platform)

set(violations "")
set(checked 0)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${ROOT}
       ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(source IN LISTS sources)
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      if(header MATCHES "\\.\\./")
        list(APPEND violations "${source} includes ${header}, outside its folder")
      elseif(header MATCHES "^([A-Za-z_]+)/")
        set(folder ${CMAKE_MATCH_1})
        list(FIND layers ${folder} is_layer)
        list(FIND allowed_${layer} ${folder} is_allowed)
        if(NOT is_layer EQUAL -1 AND is_allowed EQUAL -1)
          list(APPEND violations "${source} includes ${header}, from a layer above ${layer}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no source files found under ${ROOT}")
endif()
if(violations)
  list(JOIN violations "\n  " report)
  message(FATAL_ERROR "includes that go up the layers:\n  ${report}")
endif()
message(STATUS "${checked} files include only their own layer and those below it")
