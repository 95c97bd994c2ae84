# The frame and the configured-command pipeline of the device command dialogs.
halvix_library(dialogFrame
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogFrame.cpp ${CMAKE_CURRENT_LIST_DIR}/dialogFrame.h
  LIBS dodaz zazarude Qt6::Widgets)
