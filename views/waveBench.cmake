halvix_library(waveBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/waveBench.cpp ${CMAKE_CURRENT_LIST_DIR}/waveBench.h
  LIBS dodaz zazarude Qt6::Widgets Qt6::Charts)
