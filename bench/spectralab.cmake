halvix_bench(bench_spectralab SOURCES ${CMAKE_CURRENT_LIST_DIR}/spectralab.cpp LIBS spectraLab)
