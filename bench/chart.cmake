halvix_bench(bench_chart SOURCES ${CMAKE_CURRENT_LIST_DIR}/chart.cpp LIBS zazarude Qt6::Gui)
