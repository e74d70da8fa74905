if(TARGET framework)
    pixelart_bench(bench_layout SOURCES ${CMAKE_CURRENT_LIST_DIR}/LayoutBench.cpp LIBS framework)
endif()
