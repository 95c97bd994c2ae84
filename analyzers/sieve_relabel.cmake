halvix_library(sieve_relabel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sieve_relabel.cpp ${CMAKE_CURRENT_LIST_DIR}/sieve_relabel.h
  LIBS dodaz zazarude Qt6::Widgets)
