pixelart_bench(bench_settings SOURCES "${CMAKE_CURRENT_LIST_DIR}/SettingsBench.cpp" LIBS engine_platform)
