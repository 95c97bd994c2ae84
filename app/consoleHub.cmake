# The main window and the launcher.
halvix_library(consoleHub
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/consoleHub.cpp ${CMAKE_CURRENT_LIST_DIR}/consoleHub.h
  LIBS dodaz zazarude planeFix rangeBearing rangeBearingAudit stirLamp binTally waveBench sieve listenPass toneBurst knobBoard chatterDial powerWalk flashLoader spectraLab Qt6::Widgets Qt6::UiTools)
add_executable(halvix ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(halvix PRIVATE consoleHub)
