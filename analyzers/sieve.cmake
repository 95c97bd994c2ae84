# The data analyzer hub and its three analyzers.
halvix_library(sieve
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sieve.cpp ${CMAKE_CURRENT_LIST_DIR}/sieve.h
  LIBS sieve_relabel sieve_trackSheet sieve_noiseGain dodaz zazarude Qt6::Widgets)
