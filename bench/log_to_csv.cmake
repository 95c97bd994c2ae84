halvix_bench(bench_log_to_csv SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_to_csv.cpp LIBS zazarude)
