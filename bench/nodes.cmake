pixelart_bench(bench_nodes SOURCES ${CMAKE_CURRENT_LIST_DIR}/NodesBench.cpp LIBS engine_director engine_render)
