if(TARGET pixelart_shell)
    pixelart_bench(bench_app SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppSessionBench.cpp LIBS pixelart_shell)
endif()
