halvix_bench(bench_snr_folder SOURCES ${CMAKE_CURRENT_LIST_DIR}/snr_folder.cpp ${CMAKE_CURRENT_LIST_DIR}/peak_memory.h LIBS sieve_noiseGain Qt6::Widgets)
