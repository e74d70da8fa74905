if(TARGET board)
    pixelart_bench(bench_board SOURCES ${CMAKE_CURRENT_LIST_DIR}/BoardBench.cpp LIBS board)
    pixelart_bench(bench_board_view SOURCES ${CMAKE_CURRENT_LIST_DIR}/BoardViewBench.cpp LIBS board)
endif()
