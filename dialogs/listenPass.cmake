halvix_library(listenPass
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/listenPass.cpp ${CMAKE_CURRENT_LIST_DIR}/listenPass.h
  LIBS dialogFrame)
