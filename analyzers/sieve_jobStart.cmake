# The start of a background job on the analyzer hub's form, shared by the
# analyzers that run jobs.
halvix_library(sieve_jobStart
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sieve_jobStart.cpp ${CMAKE_CURRENT_LIST_DIR}/sieve_jobStart.h
  LIBS laneKit Qt6::Widgets)
