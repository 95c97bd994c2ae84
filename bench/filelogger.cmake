halvix_bench(bench_filelogger SOURCES ${CMAKE_CURRENT_LIST_DIR}/filelogger.cpp LIBS zazarude)
# Exported so the sync counter stands in for the C library's fdatasync.
set_target_properties(bench_filelogger PROPERTIES ENABLE_EXPORTS ON)
target_link_libraries(bench_filelogger PRIVATE ${CMAKE_DL_LIBS})
