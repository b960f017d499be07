# The metafile test helpers (record writers and EMF+ object builders), built
# once as a library for the tests and the fuzz seeds.
if(NOT TARGET fotrina_metafiletesting)
  add_library(fotrina_metafiletesting STATIC
    ${CMAKE_CURRENT_LIST_DIR}/metafilewriter.h ${CMAKE_CURRENT_LIST_DIR}/metafilewriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/metafiletesting.h ${CMAKE_CURRENT_LIST_DIR}/metafiletesting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plusgeomwriter.h ${CMAKE_CURRENT_LIST_DIR}/plusgeomwriter.cpp
  )
  target_include_directories(fotrina_metafiletesting PUBLIC
    ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR})
  target_link_libraries(fotrina_metafiletesting PUBLIC Qt6::Gui)
  set_target_properties(fotrina_metafiletesting PROPERTIES AUTOMOC OFF)
endif()
