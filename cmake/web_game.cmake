# The game program for the browser: flopfight.js and flopfight.wasm, with the assets and the text font
# packed into flopfight.data, all written into the site folder beside the page of web/.
set(FLOPFIGHT_SITE_DIR "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the web page and its files are written")
set(FLOPFIGHT_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)

# The assets as the page downloads them: the music stored compressed (tools/web/pack_assets.py).
set(FLOPFIGHT_WEB_ASSETS "${CMAKE_BINARY_DIR}/web-assets")
file(GLOB_RECURSE FLOPFIGHT_ASSET_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
add_custom_command(OUTPUT "${FLOPFIGHT_WEB_ASSETS}.stamp"
  COMMAND python3 "${CMAKE_SOURCE_DIR}/tools/web/pack_assets.py" "${CMAKE_SOURCE_DIR}/assets" "${FLOPFIGHT_WEB_ASSETS}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${FLOPFIGHT_WEB_ASSETS}.stamp"
  DEPENDS ${FLOPFIGHT_ASSET_FILES} "${CMAKE_SOURCE_DIR}/tools/web/pack_assets.py"
  COMMENT "Packing the assets for the web")
add_custom_target(web_assets DEPENDS "${FLOPFIGHT_WEB_ASSETS}.stamp")

add_executable(flopfight src/app/flopfight_main.cpp)
add_dependencies(flopfight web_assets)
target_include_directories(flopfight PRIVATE "${LAYER_ROOT}/ff_app")
target_compile_options(flopfight PRIVATE ${FLOPFIGHT_WARNINGS})
target_link_libraries(flopfight PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,ff_app>")
# The link's JavaScript passes need Debian's node modules (acorn), wherever the build is started from.
set_target_properties(flopfight PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${FLOPFIGHT_SITE_DIR}"
  CXX_LINKER_LAUNCHER "env;NODE_PATH=/usr/share/nodejs")
target_link_options(flopfight PRIVATE
  # The code is compiled for speed; the link's whole-program pass optimises for size, which costs the
  # match about a tenth of its speed (a frame's work stays near 1 ms) and keeps the download under
  # 1.5 MB compressed. The small allocator too.
  -Oz -sMALLOC=emmalloc
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sEXIT_RUNTIME=0 -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2
  # SDL2 built on its own (not emscripten's port) calls these: one resumes audio on a touch, one runs
  # its audio callback.
  # (read from a file: a '$' does not pass through the build tool's quoting)
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/game/library_funcs.json"
  "-sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency','UTF8ToString']"
  -lidbfs.js -lwebsocket.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/game/pre.js"
  "SHELL:--preload-file ${FLOPFIGHT_WEB_ASSETS}@/assets"
  "SHELL:--preload-file ${FLOPFIGHT_WEB_FONT}@${FLOPFIGHT_WEB_FONT}")
set_property(TARGET flopfight APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/game/pre.js"
  "${CMAKE_SOURCE_DIR}/web/game/library_funcs.json" "${FLOPFIGHT_WEB_ASSETS}.stamp")

# The page and the static files of web/ (everything but the game's own sources in web/game/), copied on
# every build so that the site folder is whole.
add_custom_target(site ALL
  COMMAND "${CMAKE_COMMAND}" -DFROM="${CMAKE_SOURCE_DIR}/web" -DTO="${FLOPFIGHT_SITE_DIR}"
          -P "${CMAKE_SOURCE_DIR}/cmake/web_site.cmake"
  DEPENDS flopfight
  COMMENT "Copying the page into ${FLOPFIGHT_SITE_DIR}")
