# The product file (LX_PRODUCT, the demo's by default) made into MAIN's tables, the
# names the resource scripts and manifests carry, and mkdisks' built-in product, in
# build/<tree>/product/: the target product_files. A tree that cross-compiles builds
# mkproduct with the host's compiler first, and hands it to the programs' build.
set(LX_PRODUCT ${PROJECT_SOURCE_DIR}/demo/lexiloom.product CACHE FILEPATH
  "The product file MAIN's tables and the programs' names are made from")
get_filename_component(LX_PRODUCT ${LX_PRODUCT} ABSOLUTE)
set(LX_PRODUCT_DIR ${CMAKE_BINARY_DIR}/product)
set(product_templates ${PROJECT_SOURCE_DIR}/setup/setup.manifest.in ${PROJECT_SOURCE_DIR}/main/main.manifest.in
  ${PROJECT_SOURCE_DIR}/uninstall/uninstall.manifest.in ${PROJECT_SOURCE_DIR}/download/download.manifest.in)
set(product_outputs ${LX_PRODUCT_DIR}/producttables.h ${LX_PRODUCT_DIR}/producttables.cpp
  ${LX_PRODUCT_DIR}/productinfo.h ${LX_PRODUCT_DIR}/producttext.cpp ${LX_PRODUCT_DIR}/setup.manifest
  ${LX_PRODUCT_DIR}/main.manifest ${LX_PRODUCT_DIR}/uninstall.manifest ${LX_PRODUCT_DIR}/download.manifest)

if(NOT CMAKE_CROSSCOMPILING)
  set(product_tool mkproduct)
  set(product_tool_depends mkproduct)
elseif(LX_MKPRODUCT)
  set(product_tool ${LX_MKPRODUCT})
  set(product_tool_depends ${LX_MKPRODUCT})
else()
  include(ExternalProject)
  set(LX_MKPRODUCT ${CMAKE_BINARY_DIR}/mkproduct-host/mkproduct)
  # No toolchain file: the host's own compiler.
  ExternalProject_Add(mkproduct_host
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/mkproduct
    BINARY_DIR ${CMAKE_BINARY_DIR}/mkproduct-host
    CMAKE_ARGS -G Ninja -DCMAKE_BUILD_TYPE=Release
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${LX_MKPRODUCT}
    INSTALL_COMMAND "")
  set(product_tool ${LX_MKPRODUCT})
  set(product_tool_depends mkproduct_host ${LX_MKPRODUCT})
endif()

add_custom_command(OUTPUT ${product_outputs}
  COMMAND ${product_tool} ${LX_PRODUCT} ${LX_PRODUCT_DIR} ${product_templates}
  DEPENDS ${LX_PRODUCT} ${product_templates} ${product_tool_depends}
  COMMENT "Making MAIN's tables of ${LX_PRODUCT}"
  VERBATIM)
add_custom_target(product_files DEPENDS ${product_outputs})

# TARGET's resource script SCRIPT carries the product's names: productinfo.h and the
# manifest named after it (windres finds it on the include path) are made first.
# (windres does not tell which files a script pulls in: they are named here.)
function(lx_product_resources target script)
  add_dependencies(${target} product_files)
  target_include_directories(${target} PRIVATE ${LX_PRODUCT_DIR})
  set(depends ${LX_PRODUCT_DIR}/productinfo.h)
  foreach(manifest ${ARGN})
    list(APPEND depends ${LX_PRODUCT_DIR}/${manifest})
  endforeach()
  set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS "${depends}")
endfunction()
