# Sanitizer builds (scripts/check-sanitizers): every target of the tree is compiled and linked with
# the chosen sanitizers, so no target needs flags of its own.
#   -DDROPSHIP_SANITIZE=address  AddressSanitizer + UndefinedBehaviorSanitizer
#   -DDROPSHIP_SANITIZE=thread   ThreadSanitizer
# A report ends the program (no recovery), so a test that meets one fails.
set(DROPSHIP_SANITIZE "" CACHE STRING "Sanitizers for every target: empty, address (with undefined) or thread")
set_property(CACHE DROPSHIP_SANITIZE PROPERTY STRINGS "" address thread)

if(DROPSHIP_SANITIZE STREQUAL "address")
  set(dropship_sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(DROPSHIP_SANITIZE STREQUAL "thread")
  set(dropship_sanitizer_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT DROPSHIP_SANITIZE STREQUAL "")
  message(FATAL_ERROR "DROPSHIP_SANITIZE must be empty, address or thread, not '${DROPSHIP_SANITIZE}'")
endif()

if(dropship_sanitizer_flags AND DROPSHIP_BUILD_FUZZ)
  message(FATAL_ERROR "DROPSHIP_SANITIZE and DROPSHIP_BUILD_FUZZ each want a build directory of their own")
endif()
if(dropship_sanitizer_flags)
  add_compile_options(${dropship_sanitizer_flags})
  add_link_options(${dropship_sanitizer_flags})
endif()
