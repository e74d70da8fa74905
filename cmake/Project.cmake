# Shared helpers for the project's own targets. Third-party code never gets our warnings.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

if(PIXELART_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(PIXELART_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

if(EMSCRIPTEN)
    # PIXELART_WEB_THREADS: worker threads are Web Workers sharing the module's memory (the page must be cross-origin
    # isolated). Every object, the libraries' too, is compiled with -pthread. The pool starts the workers before
    # main, so that a std::thread begins at once instead of after the main thread next returns to the browser: the
    # texture cache's loader, the two layout preloaders, the photo conversions and what the libraries start.
    # Without it, the module runs on any page, and that work runs in steps between frames (engine::Background).
    option(PIXELART_WEB_THREADS "Build the browser module with worker threads" ON)
    if(PIXELART_WEB_THREADS)
        add_compile_options(-pthread)
        add_link_options(-pthread -sPTHREAD_POOL_SIZE=8)
    endif()
endif()

set(PIXELART_RESOURCE_DIR "${PROJECT_SOURCE_DIR}/resources")
# Inputs the tests read (photos under photos/); everything a test reads lives in the repository.
set(PIXELART_TESTDATA_DIR "${PROJECT_SOURCE_DIR}/tests/data")

function(pixelart_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
    if(PIXELART_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# pixelart_select_platform_sources(LIST_VAR): one source tree serves the desktop and the browser. A file FooWeb.cpp
# (or one under a web/ folder) is the browser's: the desktop build leaves it out, and the browser build takes it
# instead of its desktop twin Foo.cpp beside it. A file FooDesktop.cpp (or one under a desktop/ folder) is the
# desktop's alone.
function(pixelart_select_platform_sources list_var)
    set(sources ${${list_var}})
    if(EMSCRIPTEN)
        list(FILTER sources EXCLUDE REGEX "(Desktop\\.cpp|/desktop/[^/]*\\.cpp)$")
        foreach(source ${sources})
            if(source MATCHES "^(.*)Web\\.cpp$")
                list(REMOVE_ITEM sources "${CMAKE_MATCH_1}.cpp")
            endif()
        endforeach()
    else()
        list(FILTER sources EXCLUDE REGEX "(Web\\.cpp|/web/[^/]*\\.cpp)$")
    endif()
    set(${list_var} ${sources} PARENT_SCOPE)
endfunction()

# pixelart_library(NAME DIR [DEPS ...] [EXCLUDE regex ...] [WEB_EXCLUDE regex ...]): a static library of every .cpp
# under DIR (recursive), with the platform's sources (see above); WEB_EXCLUDE leaves more files out of the browser
# build alone.
function(pixelart_library name dir)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE;WEB_EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    if(EMSCRIPTEN)
        list(APPEND ARG_EXCLUDE ${ARG_WEB_EXCLUDE})
    endif()
    foreach(pattern ${ARG_EXCLUDE})
        list(FILTER sources EXCLUDE REGEX "${pattern}")
    endforeach()
    pixelart_select_platform_sources(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    pixelart_warnings(${name})
endfunction()

# pixelart_test(NAME DIR LIBS...): one GoogleTest executable of every .cpp under DIR. A missing folder or library
# stops the configuration: a test target is never dropped quietly.
function(pixelart_test name dir)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    if(NOT sources)
        message(FATAL_ERROR "test target ${name}: no test sources under ${dir}")
    endif()
    foreach(lib ${ARGN})
        if(NOT TARGET ${lib})
            message(FATAL_ERROR "test target ${name}: library ${lib} does not exist")
        endif()
    endforeach()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARGN} test_support GTest::gtest GTest::gmock GTest::gtest_main)
    pixelart_warnings(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "PIXELART_RESOURCES=${PIXELART_RESOURCE_DIR};PIXELART_TESTDATA=${PIXELART_TESTDATA_DIR}")
endfunction()

# pixelart_bench(NAME SOURCES... LIBS ...)
function(pixelart_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
    target_compile_definitions(${name} PRIVATE
        PIXELART_RESOURCES="${PIXELART_RESOURCE_DIR}" PIXELART_TESTDATA="${PIXELART_TESTDATA_DIR}")
    pixelart_warnings(${name})
endfunction()
