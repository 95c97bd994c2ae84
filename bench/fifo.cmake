halvix_bench(bench_fifo SOURCES ${CMAKE_CURRENT_LIST_DIR}/fifo.cpp LIBS zazarude)
