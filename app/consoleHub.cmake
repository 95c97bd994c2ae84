# The main window and the launcher. One window library a line, so windows
# added side by side merge without touching each other's lines.
set(_hub_windows
  planeFix
  rangeBearing
  rangeBearingAudit
  stirLamp
  binTally
  waveBench
  listenPass
  toneBurst
  spectraLab
  flashLoader
  sieve
  knobBoard
  chatterDial
  powerWalk
)
halvix_library(consoleHub
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/consoleHub.cpp ${CMAKE_CURRENT_LIST_DIR}/consoleHub.h
  LIBS dodaz zazarude ${_hub_windows} Qt6::Widgets Qt6::UiTools)
add_executable(halvix ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(halvix PRIVATE consoleHub)
