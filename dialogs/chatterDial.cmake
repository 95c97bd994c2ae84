halvix_library(chatterDial
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/chatterDial.cpp ${CMAKE_CURRENT_LIST_DIR}/chatterDial.h
  LIBS dialogFrame)
