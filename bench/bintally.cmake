halvix_bench(bench_bintally SOURCES ${CMAKE_CURRENT_LIST_DIR}/bintally.cpp LIBS binTally Qt6::Widgets)
