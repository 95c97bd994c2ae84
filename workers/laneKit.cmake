halvix_library(laneKit
  SOURCES ${CMAKE_SOURCE_DIR}/workers/laneKit.cpp ${CMAKE_SOURCE_DIR}/workers/laneKit.h
  LIBS taskCore Qt6::Core)
