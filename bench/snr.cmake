halvix_bench(bench_snr SOURCES ${CMAKE_CURRENT_LIST_DIR}/snr.cpp LIBS sieve_noiseGain)
