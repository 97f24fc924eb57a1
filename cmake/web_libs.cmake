# The libraries of the web version: built for WebAssembly by tools/web/build_libs.sh into one prefix (given
# as CMAKE_PREFIX_PATH), under the names the native build's packages give them, so the layers link the
# same way. ENet and hiredis are not among them: the browser has neither UDP nor Redis.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
# Emscripten's own folders hold a stand-in for SDL2 that fetches its port from the network: never that.
foreach(lib box2d SDL2 SDL2_ttf SDL2_image SDL2_mixer)
  find_package(${lib} REQUIRED CONFIG PATHS ${CMAKE_PREFIX_PATH} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endforeach()
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_library(FLOPFIGHT_SQLITE_LIBRARY sqlite3 REQUIRED)
find_path(FLOPFIGHT_WEB_INCLUDE nlohmann/json.hpp REQUIRED)

add_library(PkgConfig::SDL2_EXTRA INTERFACE IMPORTED)
# The static targets do not name what they need themselves: libpng under SDL2_image, zlib under libpng.
target_link_libraries(PkgConfig::SDL2_EXTRA INTERFACE SDL2_ttf::SDL2_ttf-static SDL2_image::SDL2_image-static
  SDL2_mixer::SDL2_mixer-static PNG::PNG ZLIB::ZLIB)
add_library(PkgConfig::SQLITE INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SQLITE INTERFACE "${FLOPFIGHT_SQLITE_LIBRARY}")
target_include_directories(PkgConfig::SQLITE INTERFACE "${FLOPFIGHT_WEB_INCLUDE}")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${FLOPFIGHT_WEB_INCLUDE}")

# CMake does not offer its whole-archive link feature for this platform; the flags are the usual ones.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "-Wl,--whole-archive" "<LINK_ITEM>" "-Wl,--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# Bad data throws where it enters and is caught there, as natively: the browser's own exceptions keep
# that cheap. The shims give this platform's C++ library what it lacks of C++20.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/cmake/web_shims")
add_link_options(-fwasm-exceptions)

# What only the native program has: the network's ENet transports and hosts, the WebSocket listener of
# the server, the shared room directory, the balance lab (it starts child processes). The browser's game
# reaches a room server through the WebSocket client alone.
set(FLOPFIGHT_WEB_EXCLUDE
  "/(enet_[a-z_]+|websocket_room_host|redis_room_directory|local_room_transport|lab|lab_page)\\.cpp$")
set(FLOPFIGHT_NET_LIBS)
