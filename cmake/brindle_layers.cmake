# How a platform module and a layer library are declared, and the include roots that keep the layers'
# dependencies pointing down.
#
# Headers are included by their path from src/ ("render/toolkit.h", "platform/gpu/device.h"). So that an
# include pointing up a layer fails to build, no library sees src/ as a whole: each layer's folder is
# reachable through an include root of its own (a link in the build tree), and a library sees only its
# own root and the roots of the libraries it links. Every platform module shares the platform root.
set(BRINDLE_LAYER_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/layer-include)

# The include root of one layer: <root>/<layer>/<layer> links to src/<layer>.
function(brindle_layer_root layer out)
  set(root ${BRINDLE_LAYER_INCLUDE_ROOT}/${layer})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${layer})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# A platform module's library from the sources of its own folder, which it chooses (its desktop or its
# browser ones, by EMSCRIPTEN):
#   brindle_platform_module(brindle_font SOURCES glyph_cells.cpp glyph_rasterizer.cpp)
# Its users include "platform/<module>/<header>.h" through the platform root.
function(brindle_platform_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES")
  brindle_layer_root(platform root)
  add_library(${target} STATIC ${arg_SOURCES})
  target_include_directories(${target} PUBLIC ${root})
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# A layer's library, declared by the layer's own folder (src/<layer>/CMakeLists.txt) from every source
# there but those named in EXCLUDE (the programs' entry points, and what one build has and the other has
# not). Files named web_* are the browser's and are taken only there.
#   brindle_layer_library(brindle_app EXCLUDE main.cpp)
function(brindle_layer_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE")
  get_filename_component(layer ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  brindle_layer_root(${layer} root)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT EMSCRIPTEN)
    list(FILTER sources EXCLUDE REGEX "/web_[^/]*\\.cpp$")
  endif()
  foreach(left_out ${arg_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${left_out})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${root})
endfunction()
