if(TARGET framework)
    pixelart_bench(bench_framework SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameworkBench.cpp LIBS framework)
endif()
