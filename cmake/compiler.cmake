set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# The build type of the sanitizer presets: assertions on, and enough optimisation to be quick.
set(CMAKE_CXX_FLAGS_CHECKED "-O1 -g1 -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS")

add_compile_options(-Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wimplicit-fallthrough)
# Designated initialisers leave the other members at their defaults on purpose.
add_compile_options(-Wno-missing-field-initializers)
# Pixel values are exact to the bit, so a multiplication and an addition are never fused.
add_compile_options(-ffp-contract=off)
add_link_options(LINKER:--as-needed)

if(QUOR_SANITIZERS)
  add_compile_options(-fsanitize=${QUOR_SANITIZERS} -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${QUOR_SANITIZERS})
endif()
