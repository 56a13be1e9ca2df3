add_library(mailvane_warnings INTERFACE)
target_compile_options(mailvane_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2
  $<$<BOOL:${MAILVANE_WERROR}>:-Werror>)

# The engine reads sizes and offsets from hostile files: narrowing must be explicit there.
add_library(mailvane_engine_warnings INTERFACE)
target_link_libraries(mailvane_engine_warnings INTERFACE mailvane_warnings)
target_compile_options(mailvane_engine_warnings INTERFACE -Wconversion -Wsign-conversion)

if(MAILVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
