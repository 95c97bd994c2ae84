halvix_bench(bench_mainwindow_route SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow_route.cpp
  LIBS consoleHub planeFix rangeBearing rangeBearingAudit Qt6::Widgets Qt6::Charts)
