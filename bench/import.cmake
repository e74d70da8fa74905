if(TARGET import)
    pixelart_bench(bench_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImportBench.cpp LIBS import)
endif()
