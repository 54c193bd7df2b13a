# libFuzzer targets, built on request (ninja fuzz, or ninja fuzz-<name>) and only where clang with libFuzzer is
# at hand: the main build uses g++, which has no libFuzzer. scripts/fuzz.sh builds them, seeds their corpora
# and runs each in turn; CI does not.
find_program(POLYCYTE_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
if(POLYCYTE_CLANGXX AND NOT DEFINED POLYCYTE_CLANG_HAS_LIBFUZZER)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/fuzz-probe.cpp
    "#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
  execute_process(
    COMMAND ${POLYCYTE_CLANGXX} -fsanitize=fuzzer ${CMAKE_CURRENT_BINARY_DIR}/fuzz-probe.cpp
            -o ${CMAKE_CURRENT_BINARY_DIR}/fuzz-probe
    RESULT_VARIABLE probe OUTPUT_QUIET ERROR_QUIET)
  if(probe EQUAL 0)
    set(POLYCYTE_CLANG_HAS_LIBFUZZER ON CACHE INTERNAL "")
  else()
    set(POLYCYTE_CLANG_HAS_LIBFUZZER OFF CACHE INTERNAL "")
  endif()
endif()
if(POLYCYTE_CLANG_HAS_LIBFUZZER)
  add_custom_target(fuzz)
endif()

# polycyte_add_fuzzer(<name> SOURCES <file>... [INCLUDES <folder>...] [DEFINES <NAME=value>...]
#                     [LIBRARIES <file or -lname>...] [QT] [QT_GUI])
# Compiles the sources with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer into
# bin/<name>, linked with the libraries; QT adds QtCore, QT_GUI QtCore and QtGui (pictures). The sources are compiled afresh by clang, not taken from the g++ libraries, so
# the fuzzer sees their branches. Does nothing where clang has no libFuzzer.
function(polycyte_add_fuzzer name)
  if(NOT POLYCYTE_CLANG_HAS_LIBFUZZER)
    return()
  endif()
  cmake_parse_arguments(FUZZ "QT;QT_GUI" "" "SOURCES;INCLUDES;DEFINES;LIBRARIES" ${ARGN})
  set(fuzzer ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name})
  set(flags -std=c++20 -g -O1 -Wall -Wextra -fsanitize=fuzzer,address,undefined)
  set(headers)
  foreach(folder IN LISTS FUZZ_INCLUDES)
    list(APPEND flags -I${folder})
    file(GLOB folderHeaders ${folder}/*.h)
    list(APPEND headers ${folderHeaders})
  endforeach()
  foreach(definition IN LISTS FUZZ_DEFINES)
    list(APPEND flags -D${definition})
  endforeach()
  set(libraries ${FUZZ_LIBRARIES})
  if(FUZZ_QT OR FUZZ_QT_GUI)
    list(APPEND flags -fPIC -DQT_CORE_LIB
         "-isystem$<JOIN:$<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>,$<SEMICOLON>-isystem>")
    list(APPEND libraries $<TARGET_FILE:Qt6::Core>)
  endif()
  if(FUZZ_QT_GUI)
    # QtGui's folders include /usr/include itself (for its OpenGL headers); as a system folder ahead of the
    # standard library's own it would break the library's #include_next.
    set(guiFolders "$<FILTER:$<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include/?$>")
    list(APPEND flags -DQT_GUI_LIB "-isystem$<JOIN:${guiFolders},$<SEMICOLON>-isystem>")
    list(APPEND libraries $<TARGET_FILE:Qt6::Gui>)
  endif()
  add_custom_command(OUTPUT ${fuzzer}
    COMMAND ${POLYCYTE_CLANGXX} ${flags} ${FUZZ_SOURCES} ${libraries} -o ${fuzzer}
    DEPENDS ${FUZZ_SOURCES} ${headers}
    COMMAND_EXPAND_LISTS VERBATIM
    COMMENT "Building the ${name} fuzzer with clang")
  add_custom_target(${name} DEPENDS ${fuzzer})
  add_dependencies(fuzz ${name})
endfunction()
