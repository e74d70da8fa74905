if(TARGET scenes)
    pixelart_bench(bench_game_scene SOURCES ${CMAKE_CURRENT_LIST_DIR}/GameSceneBench.cpp LIBS scenes)
endif()
