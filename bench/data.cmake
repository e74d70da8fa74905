pixelart_bench(bench_data SOURCES ${CMAKE_CURRENT_LIST_DIR}/DataBench.cpp LIBS data)
