if(TARGET engine_render)
    pixelart_bench(bench_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextBench.cpp LIBS engine_render)
endif()
