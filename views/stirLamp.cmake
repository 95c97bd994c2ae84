halvix_library(stirLamp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stirLamp.cpp ${CMAKE_CURRENT_LIST_DIR}/stirLamp.h
  LIBS dodaz zazarude Qt6::Widgets Qt6::Charts)
