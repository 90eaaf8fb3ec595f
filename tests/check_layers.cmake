# cmake -DROOT=<source tree> [-DQT_INCLUDE_DIR=<Qt's include folder>]
#       [-DREADME=<README.md>] -P check_layers.cmake
#
# Fails when a file of one of the program's folders includes a header from a
# folder that is not below it by cmake/Layers.cmake, or, given Qt's include
# folder, a Qt header of a module its layer may not use (a widget in the
# image readers). A relative include that climbs out of its folder ("../")
# fails as well. Given the README, fails when its Layout section does not
# show the layers as the list has them.
cmake_minimum_required(VERSION 3.22)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P check_layers.cmake")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/Layers.cmake)

set(violations "")
set(checked 0)
foreach(layer IN LISTS ORVANE_LAYERS)
  orvane_layers_below(${layer} allowed)
  list(APPEND allowed ${layer})
  file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${ROOT}
       ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(source IN LISTS sources)
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
        set(header ${CMAKE_MATCH_1})
        if(header MATCHES "\\.\\./")
          list(APPEND violations "${source} includes ${header}, outside its folder")
        elseif(header MATCHES "^([A-Za-z_]+)/")
          set(folder ${CMAKE_MATCH_1})
          if(folder IN_LIST ORVANE_LAYERS AND NOT folder IN_LIST allowed)
            list(APPEND violations "${source} includes ${header}, from a layer above ${layer}")
          endif()
        endif()
      elseif(QT_INCLUDE_DIR AND DEFINED ORVANE_LAYER_QT_${layer}
             AND line MATCHES "^[ \t]*#[ \t]*include[ \t]*<((Qt[A-Za-z]+)/)?(Q[A-Za-z0-9_]*)>")
        set(module ${CMAKE_MATCH_2})
        set(name ${CMAKE_MATCH_3})
        if(NOT module)
          file(GLOB homes RELATIVE ${QT_INCLUDE_DIR} ${QT_INCLUDE_DIR}/Qt*/${name})
          if(homes)
            list(GET homes 0 home)
            string(REGEX REPLACE "/.*" "" module "${home}")
          endif()
        endif()
        if(module AND NOT module IN_LIST ORVANE_LAYER_QT_${layer})
          list(APPEND violations "${source} includes <${name}> of ${module}, which ${layer} may not use")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no source files found under ${ROOT}")
endif()

if(README)
  orvane_layers_text(expected)
  file(READ ${README} readme)
  string(FIND "${readme}" "${expected}" at)
  if(at EQUAL -1)
    list(APPEND violations "the README's Layout section does not show the layers as cmake/Layers.cmake has them:\n${expected}")
  endif()
endif()

if(violations)
  list(JOIN violations "\n  " report)
  message(FATAL_ERROR "includes that go up the layers:\n  ${report}")
endif()
message(STATUS "${checked} files include only their own layer and those below it")
