# The location-log analyzer: its frame (sieve_trackSheet.cpp) and one source
# per job (sieve_trackSheet_<job>.cpp), all picked up here.
file(GLOB _sieve_trackSheet_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/sieve_trackSheet.cpp ${CMAKE_CURRENT_LIST_DIR}/sieve_trackSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/sieve_trackSheet_*.cpp ${CMAKE_CURRENT_LIST_DIR}/sieve_trackSheet_*.h)
halvix_library(sieve_trackSheet
  SOURCES ${_sieve_trackSheet_sources}
  LIBS sieve_jobStart laneKit taskCore dodaz zazarude Qt6::Widgets)
