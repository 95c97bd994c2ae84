halvix_bench(mainwindow_latency SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow_latency.cpp
  LIBS consoleHub planeFix rangeBearing rangeBearingAudit Qt6::Widgets Qt6::Charts)
add_dependencies(mainwindow_latency simmodule)
