# The firmware update: image readers, the flash protocol and its steps, and
# the window that runs an update.
halvix_library(flashLoader
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/firmwareImage.cpp ${CMAKE_CURRENT_LIST_DIR}/firmwareImage.h
    ${CMAKE_CURRENT_LIST_DIR}/flashProtocol.cpp ${CMAKE_CURRENT_LIST_DIR}/flashProtocol.h
    ${CMAKE_CURRENT_LIST_DIR}/flashSession.cpp ${CMAKE_CURRENT_LIST_DIR}/flashSession.h
    ${CMAKE_CURRENT_LIST_DIR}/flashLoader.cpp ${CMAKE_CURRENT_LIST_DIR}/flashLoader.h
  LIBS dodaz zazarude taskCore laneKit Qt6::Widgets Qt6::UiTools)
