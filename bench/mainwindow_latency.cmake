halvix_bench(bench_mainwindow_latency SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow_latency.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_support.h
  LIBS consoleHub planeFix rangeBearing rangeBearingAudit Qt6::Widgets Qt6::Charts)
add_dependencies(bench_mainwindow_latency simmodule)
