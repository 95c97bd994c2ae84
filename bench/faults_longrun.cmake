halvix_bench(faults_longrun SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/faults_longrun.cpp LIBS faults_rig Qt6::Widgets)
halvix_bench(faults_cycles SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/faults_cycles.cpp LIBS faults_rig Qt6::Widgets)
