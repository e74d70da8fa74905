if(TARGET framework)
    pixelart_bench(bench_preload SOURCES ${CMAKE_CURRENT_LIST_DIR}/PreloadBench.cpp LIBS framework)
endif()
