halvix_library(toneBurst
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toneBurst.cpp ${CMAKE_CURRENT_LIST_DIR}/toneBurst.h
  LIBS dialogFrame)
