# The SNR analyzer: its window side (sieve_noiseGain.cpp) and its per-file step.
halvix_library(sieve_noiseGain
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sieve_noiseGain.cpp ${CMAKE_CURRENT_LIST_DIR}/sieve_noiseGain.h
          ${CMAKE_CURRENT_LIST_DIR}/sieve_noiseGain_step.cpp ${CMAKE_CURRENT_LIST_DIR}/sieve_noiseGain_step.h
  LIBS sieve_jobStart laneKit taskCore dodaz zazarude Qt6::Widgets)
