# vanta_pack(<target> SOURCE <folder> MANIFEST <file> OUTPUT <folder>)
#
# Adds <target>, built by default, which runs vanta-pack whenever the manifest or
# a file below SOURCE changes and writes the package (bundles, VantaAssetIndex.awb,
# PxPkgAssets.dat, loose files) into OUTPUT. Targets that need the package depend
# on <target>.
function(vanta_pack target)
  cmake_parse_arguments(VP "" "SOURCE;MANIFEST;OUTPUT" "" ${ARGN})
  if(NOT VP_SOURCE OR NOT VP_MANIFEST OR NOT VP_OUTPUT)
    message(FATAL_ERROR "vanta_pack(${target}) needs SOURCE, MANIFEST and OUTPUT")
  endif()
  file(GLOB_RECURSE _inputs CONFIGURE_DEPENDS ${VP_SOURCE}/*)
  set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.packed)
  add_custom_command(
    OUTPUT ${_stamp}
    COMMAND vanta-pack ${VP_SOURCE} ${VP_MANIFEST} ${VP_OUTPUT} --quiet
    COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
    # The component schema too: templates are checked against it.
    DEPENDS vanta-pack ${CMAKE_BINARY_DIR}/component_schema.json ${VP_MANIFEST} ${_inputs}
    COMMENT "Packing ${target} into ${VP_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${_stamp})
endfunction()
