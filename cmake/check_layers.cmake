# The layer table's checks on the sources as they are now, without configuring a build:
#   cmake [-DSOURCE_DIR=<the sources>] [-DWRITE=ON] -P cmake/check_layers.cmake
# Every folder of src/ has its row, every include stays within what its row reaches, and
# docs/ARCHITECTURE.md shows the table and names its folders. The build runs the same checks
# when it is configured, and also that each source is compiled into its own library. WRITE=ON
# first copies the table into docs/ARCHITECTURE.md.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
xmas_read_layers(${SOURCE_DIR})
xmas_check_includes(${SOURCE_DIR})
xmas_check_architecture(${SOURCE_DIR} ${WRITE})
