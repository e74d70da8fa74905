if(TARGET scenes AND TARGET host)
    pixelart_bench(bench_scenes
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartUpBench.cpp ${CMAKE_CURRENT_LIST_DIR}/GameHarness.cpp LIBS scenes host)
    pixelart_bench(bench_game_scene SOURCES ${CMAKE_CURRENT_LIST_DIR}/GameSceneBench.cpp LIBS scenes)
    # The real game in a frame loop of the benchmark's own (GameHarness): the gallery's scrolling, and an hour's
    # session of openings for the resident memory.
    pixelart_bench(bench_gallery_scroll
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/GalleryScrollBench.cpp ${CMAKE_CURRENT_LIST_DIR}/GameHarness.cpp
        LIBS scenes host)
    pixelart_bench(bench_gallery_session
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/GallerySessionBench.cpp ${CMAKE_CURRENT_LIST_DIR}/GameHarness.cpp
        LIBS scenes host)
endif()
