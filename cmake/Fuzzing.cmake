# DROPSHIP_BUILD_FUZZ: every library is compiled for libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer (any finding aborts, so the fuzzer keeps the input), and tests/fuzz
# links its targets as fuzzers. A build directory of its own, with clang: scripts/fuzz.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "DROPSHIP_BUILD_FUZZ needs clang and its libFuzzer (-DCMAKE_CXX_COMPILER=clang++)")
endif()
target_compile_options(dropship_common INTERFACE
  -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_link_options(dropship_common INTERFACE -fsanitize=address,undefined)
