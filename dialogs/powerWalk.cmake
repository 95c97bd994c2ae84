halvix_library(powerWalk
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/powerWalk.cpp ${CMAKE_CURRENT_LIST_DIR}/powerWalk.h
  LIBS dialogFrame)
