if(TARGET scenes AND TARGET host)
    pixelart_bench(bench_scenes SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartUpBench.cpp LIBS scenes host)
    pixelart_bench(bench_game_scene SOURCES ${CMAKE_CURRENT_LIST_DIR}/GameSceneBench.cpp LIBS scenes)
endif()
