# Read by CPack once for each package it makes: which install components go in. Everything installed
# without a component is "Unspecified".
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL game Unspecified)
else()
  set(CPACK_COMPONENTS_ALL program Unspecified)
endif()
