# Read by CPack once for each package it makes: which install components go in (everything installed
# without a component is "Unspecified"), and whether the files sit under one top folder: the tarball's
# brindle-VERSION-linux-ARCH/, never the Debian package's, whose paths are the installed ones.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL game Unspecified)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_COMPONENTS_ALL program Unspecified)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
