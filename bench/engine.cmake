pixelart_bench(bench_engine SOURCES "${CMAKE_CURRENT_LIST_DIR}/EngineFrameBench.cpp" LIBS engine_director)
