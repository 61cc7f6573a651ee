add_compile_options(-Wall -Wextra)
# Exported symbols of the shared library are marked explicitly.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
