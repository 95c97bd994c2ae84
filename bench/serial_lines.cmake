halvix_bench(bench_serial_lines SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/serial_lines.cpp LIBS zazarude Qt6::Core util Threads::Threads)
