halvix_bench(bench_wavebench SOURCES ${CMAKE_CURRENT_LIST_DIR}/wavebench.cpp LIBS waveBench)
