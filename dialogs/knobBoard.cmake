halvix_library(knobBoard
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/knobBoard.cpp ${CMAKE_CURRENT_LIST_DIR}/knobBoard.h
  LIBS dialogFrame)
