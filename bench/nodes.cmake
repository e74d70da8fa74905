if(TARGET engine_scene AND TARGET engine_render)
    pixelart_bench(bench_nodes SOURCES ${CMAKE_CURRENT_LIST_DIR}/NodesBench.cpp LIBS engine_scene engine_render)
endif()
