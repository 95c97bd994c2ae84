halvix_bench(bench_location_parse SOURCES ${CMAKE_CURRENT_LIST_DIR}/location_parse.cpp
  LIBS zazarude dodaz planeFix Qt6::Widgets Qt6::Charts)
