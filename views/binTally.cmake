# The FFT histogram window.
halvix_library(binTally
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/binTally.cpp ${CMAKE_CURRENT_LIST_DIR}/binTally.h
  LIBS dodaz zazarude Qt6::Widgets Qt6::Charts)
add_dependencies(binTally halvix_forms)
