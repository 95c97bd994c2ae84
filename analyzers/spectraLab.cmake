halvix_library(spectraLab
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/spectraLab.cpp ${CMAKE_CURRENT_LIST_DIR}/spectraLab.h
          ${CMAKE_CURRENT_LIST_DIR}/frameCsv.cpp ${CMAKE_CURRENT_LIST_DIR}/frameCsv.h
  LIBS dodaz zazarude Qt6::Widgets Qt6::Charts)
