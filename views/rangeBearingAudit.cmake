halvix_library(rangeBearingAudit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rangeBearingAudit.cpp ${CMAKE_CURRENT_LIST_DIR}/rangeBearingAudit.h
          ${CMAKE_CURRENT_LIST_DIR}/rangeBearingPoints.h
  LIBS dodaz zazarude Qt6::Widgets Qt6::Charts Qt6::Gui)
