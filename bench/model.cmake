pixelart_bench(bench_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/ModelFilesBench.cpp LIBS model)
