halvix_bench(bench_flash_update SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_update.cpp LIBS flashLoader consoleHub)
