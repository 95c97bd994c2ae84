halvix_library(taskCore
  SOURCES ${CMAKE_SOURCE_DIR}/workers/taskCore.cpp ${CMAKE_SOURCE_DIR}/workers/taskCore.h
  LIBS dodaz Qt6::Core)
