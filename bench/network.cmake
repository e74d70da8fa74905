if(TARGET network)
    pixelart_bench(bench_network SOURCES ${CMAKE_CURRENT_LIST_DIR}/NetworkBench.cpp LIBS network)
endif()
