# The WebAssembly build (Emscripten): the console, the worksheet and the web
# host as the module the page loads, and the number cases that the tests
# compare with the native build's. scripts/web configures it and puts the
# page together in build/web/.

# Emscripten catches no C++ exception unless told to; the console ends every
# run with one.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# The module's optimisation, for the compiler and for wasm-opt at the link;
# the README gives each level's size and speed.
set(KESTROVA_WASM_OPT -O3 CACHE STRING "Optimisation level of the WebAssembly module")
add_compile_options(${KESTROVA_WASM_OPT})
add_link_options(${KESTROVA_WASM_OPT})
# This C++ library lacks std::source_location and std::bit_cast.
add_compile_options(-include ${PROJECT_SOURCE_DIR}/console/std_bridge.h)

add_subdirectory(console)
add_subdirectory(worksheet)

add_executable(kestrova_web web/main.cpp)
target_include_directories(kestrova_web PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(kestrova_web PRIVATE worksheet console_web)
set_target_properties(kestrova_web PROPERTIES OUTPUT_NAME kestrova SUFFIX ".js")
target_link_options(kestrova_web PRIVATE
  --no-entry
  # The worksheet waits for keys inside deep calls: Asyncify unwinds them to
  # the browser and back.
  -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE=1
  -sEXPORT_NAME=createKestrova
  -sENVIRONMENT=web,worker,node
  -sFILESYSTEM=0
  -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=_kestrova_run_terminal,_kestrova_run_answers,_kestrova_run_answers_table,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall)

add_executable(number_cases_wasm tests/web/number_cases.cpp)
target_include_directories(number_cases_wasm PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(number_cases_wasm PRIVATE console)
set_target_properties(number_cases_wasm PROPERTIES OUTPUT_NAME number_cases SUFFIX ".js")
target_link_options(number_cases_wasm PRIVATE -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 -sEXIT_RUNTIME=1)
