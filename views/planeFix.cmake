# The live 2-D position view.
halvix_library(planeFix
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/planeFix.cpp ${CMAKE_CURRENT_LIST_DIR}/planeFix.h
  LIBS dodaz zazarude Qt6::Widgets Qt6::Charts)
