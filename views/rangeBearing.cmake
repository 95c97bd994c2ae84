halvix_library(rangeBearing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rangeBearing.cpp ${CMAKE_CURRENT_LIST_DIR}/rangeBearing.h
          ${CMAKE_CURRENT_LIST_DIR}/rangeBearingPoints.h
  LIBS dodaz zazarude Qt6::Widgets Qt6::Charts)
