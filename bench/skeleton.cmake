if(TARGET engine_skeleton)
    pixelart_bench(bench_skeleton SOURCES ${CMAKE_CURRENT_LIST_DIR}/SkeletonBench.cpp LIBS engine_skeleton)
endif()
