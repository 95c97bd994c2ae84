halvix_bench(bench_firmware_image SOURCES ${CMAKE_CURRENT_LIST_DIR}/firmware_image.cpp ${CMAKE_CURRENT_LIST_DIR}/peak_memory.h LIBS flashLoader)
