add_library(tq58_sanitizers INTERFACE)
if(TQ58_SANITIZE)
  target_compile_options(tq58_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(tq58_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
