# Copies the web page's static files from FROM into the site folder TO, leaving out web/game/ (the
# sources the game program is linked from).
file(GLOB_RECURSE files RELATIVE "${FROM}" "${FROM}/*")
foreach(file ${files})
  if(file MATCHES "^game/")
    continue()
  endif()
  get_filename_component(dir "${TO}/${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${FROM}/${file}" "${TO}/${file}" ONLY_IF_DIFFERENT)
endforeach()
