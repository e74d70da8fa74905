if(TARGET board)
    pixelart_bench(bench_board SOURCES ${CMAKE_CURRENT_LIST_DIR}/BoardBench.cpp LIBS board)
endif()
