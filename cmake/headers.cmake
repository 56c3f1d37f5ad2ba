# The header-only libraries, {fmt}, nlohmann-json and CLI11, from the build
# machine's packages, for every build: native, Windows and WebAssembly.
# Their headers sit in the build machine's include folder beside its own
# C library's, which must not reach a cross-compiler or emscripten, so
# each is offered by its own folder alone, linked into the build tree.
set(header_dir ${CMAKE_BINARY_DIR}/headers)
file(MAKE_DIRECTORY ${header_dir})

function(offer_headers target header folder)
  find_path(${target}_root ${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  if(NOT EXISTS ${header_dir}/${folder})
    file(CREATE_LINK ${${target}_root}/${folder} ${header_dir}/${folder} SYMBOLIC)
  endif()
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${header_dir})
endfunction()

offer_headers(fmt_headers fmt/format.h fmt)
target_compile_definitions(fmt_headers INTERFACE FMT_HEADER_ONLY)
offer_headers(json_headers nlohmann/json.hpp nlohmann)
if(NOT EMSCRIPTEN)
  offer_headers(cli_headers CLI/CLI.hpp CLI)
endif()
if(EMSCRIPTEN)
  # The page's build has no exceptions: json errors are values there.
  target_compile_definitions(json_headers INTERFACE JSON_NOEXCEPTION)
endif()

# toml++, header-only, without exceptions: a parse gives its error as a
# value on every build.
offer_headers(toml_headers toml++/toml.h toml++)
target_compile_definitions(toml_headers INTERFACE TOML_HEADER_ONLY=1 TOML_EXCEPTIONS=0)

# Eigen, header-only, for least squares: its own folder and the unsupported
# modules' (Levenberg–Marquardt) beside it.
find_path(eigen_root Eigen/Core PATHS /usr/include/eigen3 NO_CMAKE_FIND_ROOT_PATH REQUIRED)
foreach(folder Eigen unsupported)
  if(NOT EXISTS ${header_dir}/${folder})
    file(CREATE_LINK ${eigen_root}/${folder} ${header_dir}/${folder} SYMBOLIC)
  endif()
endforeach()
add_library(eigen_headers INTERFACE)
target_include_directories(eigen_headers SYSTEM INTERFACE ${header_dir})
