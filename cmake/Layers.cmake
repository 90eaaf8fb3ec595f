# The program's layers, one library per folder, bottom first, and the layers
# each one builds on directly. This list is the only place that says so:
# orvane_add_library links a folder's library from it, the layer check
# (tests/check_layers.cmake) allows a folder's includes from it, and the
# README's Layout section is checked against it.
#
# The Qt modules a layer may include are listed too, for the layers that
# must stay below the window system: a fuzz target or a tool that reads
# image bytes links them without Widgets, X11 or fontconfig.
set(ORVANE_LAYERS system imageio engine cli uikit res settings extraction browsing about app)

set(ORVANE_LAYER_USES_system "")
set(ORVANE_LAYER_USES_imageio system)
set(ORVANE_LAYER_USES_uikit system)
set(ORVANE_LAYER_USES_engine imageio)
set(ORVANE_LAYER_USES_cli engine)
set(ORVANE_LAYER_USES_res uikit)
set(ORVANE_LAYER_USES_settings res engine)
set(ORVANE_LAYER_USES_extraction settings)
set(ORVANE_LAYER_USES_browsing extraction)
set(ORVANE_LAYER_USES_about res)
set(ORVANE_LAYER_USES_app about browsing cli)

set(ORVANE_LAYER_QT_system QtCore)
set(ORVANE_LAYER_QT_imageio QtCore QtGui)
set(ORVANE_LAYER_QT_engine QtCore)
set(ORVANE_LAYER_QT_cli QtCore)

# orvane_layers_below(<layer> <variable>): every layer <layer> builds on,
# directly or through another, into <variable>.
function(orvane_layers_below layer variable)
  set(below "")
  set(pending ${ORVANE_LAYER_USES_${layer}})
  while(pending)
    list(POP_FRONT pending next)
    if(NOT next IN_LIST below)
      list(APPEND below ${next})
      list(APPEND pending ${ORVANE_LAYER_USES_${next}})
    endif()
  endwhile()
  set(${variable} ${below} PARENT_SCOPE)
endfunction()

# orvane_layers_text(<variable>): the list as the README shows it, a line a
# layer, top first: "app ──> about, browsing".
function(orvane_layers_text variable)
  set(text "")
  set(layers ${ORVANE_LAYERS})
  list(REVERSE layers)
  foreach(layer IN LISTS layers)
    set(uses ${ORVANE_LAYER_USES_${layer}})
    if(uses)
      list(JOIN uses ", " joined)
      string(APPEND text "    ${layer} ──> ${joined}\n")
    else()
      string(APPEND text "    ${layer}\n")
    endif()
  endforeach()
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
