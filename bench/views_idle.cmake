halvix_bench(bench_views_idle SOURCES ${CMAKE_CURRENT_LIST_DIR}/views_idle.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_support.h
  LIBS consoleHub Qt6::Widgets Qt6::Charts)
add_dependencies(bench_views_idle simmodule)
