# Build helpers shared by every folder.

add_library(melvanta_warnings INTERFACE)
target_compile_options(melvanta_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wsuggest-override
  -Wimplicit-fallthrough -Wformat=2)
if(MELVANTA_WERROR)
  target_compile_options(melvanta_warnings INTERFACE -Werror)
endif()

if(MELVANTA_FUZZ)
  # Every library is instrumented for the fuzzing engine; the targets link the engine itself.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(MELVANTA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(MELVANTA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

find_package(Threads REQUIRED)

function(melvanta_folder_enabled folder out)
  if(MELVANTA_ONLY STREQUAL "")
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  list(FIND MELVANTA_ONLY ${folder} index)
  if(index EQUAL -1)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# melvanta_library(NAME name DEPENDS lib...): one static library of every .cpp in the calling folder.
function(melvanta_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A folder that holds no code yet still stands in the layer order for those above it.
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPENDS} Threads::Threads)
    return()
  endif()
  add_library(${ARG_NAME} STATIC ${sources})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPENDS} Threads::Threads PRIVATE melvanta_warnings)
endfunction()

# melvanta_test(NAME name DEPENDS lib...): one GoogleTest executable of every .cpp in the calling
# folder; each test case becomes its own ctest entry so that ctest -j spreads them.
function(melvanta_test)
  cmake_parse_arguments(ARG "" "NAME" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${sources})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock melvanta_warnings)
  # The build folder holds the data the build makes (the guitar chord table) beside the copies.
  target_compile_definitions(${ARG_NAME} PRIVATE MELVANTA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MELVANTA_BUILD_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_NAME} TIMEOUT 300)
endfunction()
