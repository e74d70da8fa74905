pixelart_bench(bench_dispatch SOURCES "${CMAKE_CURRENT_LIST_DIR}/DispatchBench.cpp" LIBS engine_director)
