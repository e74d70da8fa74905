# Photo conversion: the library's pixelScan2 against the literal reference version, side by side.
if(TARGET convert_tool)
    pixelart_bench(bench_convert
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConvertBench.cpp ${PROJECT_SOURCE_DIR}/tests/model/reference/ReferenceConversion.cpp
        LIBS model convert_tool)
    target_include_directories(bench_convert PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
