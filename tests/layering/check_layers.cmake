# A lower layer never includes a higher one: platform < framework < game,
# and the companions use only platform/ (novaloft also its own common/).
set(rules
  "platform:framework/|game/|webkin/|novaloft/|kindlet/"
  "framework:game/|webkin/|novaloft/|kindlet/"
  "webkin:framework/|game/|novaloft/|kindlet/"
  "novaloft:framework/|game/|webkin/|kindlet/|platform/"
  "kindlet:framework/|game/|webkin/|novaloft/")
set(failures "")
foreach(rule ${rules})
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 banned)
  file(GLOB_RECURSE files ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.c)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${banned})")
    if(lines)
      list(APPEND failures "${f}: ${lines}")
    endif()
  endforeach()
endforeach()
if(failures)
  string(REPLACE ";" "\n" msg "${failures}")
  message(FATAL_ERROR "layer violations:\n${msg}")
endif()
message(STATUS "layering: no lower layer includes a higher one")
