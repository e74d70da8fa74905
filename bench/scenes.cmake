if(TARGET scenes AND TARGET host)
    pixelart_bench(bench_scenes SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartUpBench.cpp LIBS scenes host)
endif()
