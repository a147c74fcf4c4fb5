# The layers and the framework's component order.
#
# 1. A lower layer never includes a higher one: platform < framework < game,
#    and the companions use only platform/ (novaloft only its own common/);
#    the board's game (game/boardgame) includes nothing that shows or sounds.
# 2. Inside platform/ and framework/ every folder is one component, ranked by
#    the list below; a component includes only components ranked below it.
# 3. Each component's CMake DEPS (and PRIVATE_DEPS) name exactly the
#    framework and platform components it includes.
# 4. Inside game/ the folders are ranked the same way (game_order); a checked
#    game folder includes only game folders below it, and its DEPS name
#    exactly the game, framework and platform components it includes.
# Run with -DROOT=<source tree>.
cmake_minimum_required(VERSION 3.20)

set(layer_rules
  "platform:framework/|game/|webkin/|novaloft/|kindlet/"
  "framework:game/|webkin/|novaloft/|kindlet/"
  "webkin:framework/|game/|novaloft/|kindlet/"
  "novaloft:framework/|game/|webkin/|kindlet/|platform/"
  "kindlet:framework/|game/|webkin/|novaloft/"
  # The board's game knows no screen: no window, widget, drawing, effect, sound or application.
  "game/boardgame:framework/graphics/|framework/swtri/|framework/widget/|framework/anim/|framework/sound/|framework/display/|framework/manager/|framework/app/|framework/cfg/|platform/")

# From the bottom. A new component folder takes its place here.
set(order
  platform/os
  platform/registry
  platform/text
  platform/net
  platform/window
  platform/audio
  platform/music
  # the video encoder library
  platform/video
  platform/ddraw
  platform/d3d
  platform/d3d/gl
  platform/crash
  # the report windows, which each program installs at its start
  platform/crash/windows
  framework/core
  framework/curves
  framework/resources
  framework/resources/imagelib
  framework/graphics
  framework/swtri
  framework/swtri/graphics
  framework/widget
  framework/anim
  framework/sound
  framework/display
  framework/manager
  framework/app
  framework/cfg/quillet
  framework/cfg)

# The game's folders, from the bottom; a subfolder belongs to its game folder.
set(game_order
  game/resources
  game/common
  game/player
  game/boardgame
  game/board
  game/online
  game/app)
# The game folders held to game_order: all of them.
set(game_checked ${game_order})

set(failures "")

foreach(rule ${layer_rules})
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

function(rank_of component out)
  list(FIND order "${component}" r)
  set(${out} ${r} PARENT_SCOPE)
endfunction()

# File f of component (ranked rank) includes header of used (ranked used_rank): fails above, and
# notes the use for the DEPS check. A macro, so that it reads and appends to the caller's variables.
macro(note_include)
  if(used_rank EQUAL -1 OR used_rank GREATER rank)
    list(APPEND failures "${f}: includes \"${header}\" of ${used}, which is above ${component}")
  endif()
  string(REPLACE "/" "_" target ${used})
  set_property(GLOBAL APPEND PROPERTY "uses_${component}" ${target})
endmacro()

foreach(top platform framework)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${top}/*.h ${ROOT}/${top}/*.hpp ${ROOT}/${top}/*.cpp ${ROOT}/${top}/*.c)
  foreach(f ${files})
    get_filename_component(component ${f} DIRECTORY)
    rank_of(${component} rank)
    if(rank EQUAL -1)
      list(APPEND failures "${f}: its folder ${component} is not in the component order (tests/layering/check_layers.cmake)")
      continue()
    endif()
    file(STRINGS ${ROOT}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(framework|platform)/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
      get_filename_component(used ${header} DIRECTORY)
      if(used STREQUAL component)
        continue()
      endif()
      rank_of(${used} used_rank)
      note_include()
    endforeach()
  endforeach()
endforeach()

foreach(component ${game_checked})
  list(FIND game_order "${component}" rank)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${component}/*.h ${ROOT}/${component}/*.hpp ${ROOT}/${component}/*.cpp ${ROOT}/${component}/*.c)
  foreach(f ${files})
    file(STRINGS ${ROOT}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(framework|platform|game)/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
      if(header MATCHES "^game/")
        string(REGEX REPLACE "^(game/[^/]+)/.*$" "\\1" used "${header}")
        if(used STREQUAL component)
          continue()
        endif()
        list(FIND game_order "${used}" used_rank)
      else()
        # The framework and the platform are below every game folder.
        get_filename_component(used ${header} DIRECTORY)
        set(used_rank 0)
      endif()
      note_include()
    endforeach()
  endforeach()
endforeach()

# Declared dependencies against the includes.
foreach(component ${order} ${game_checked})
  set(cmake_file ${ROOT}/${component}/CMakeLists.txt)
  if(NOT EXISTS ${cmake_file})
    continue()
  endif()
  file(READ ${cmake_file} text)
  if(NOT text MATCHES "sorvan_component\\(([^)]*)\\)")
    continue()
  endif()
  string(REGEX MATCHALL "(framework|platform|game)_[A-Za-z0-9_]+" declared "${CMAKE_MATCH_1}")
  list(REMOVE_DUPLICATES declared)
  get_property(used GLOBAL PROPERTY "uses_${component}")
  if(used)
    list(REMOVE_DUPLICATES used)
  endif()
  foreach(t ${used})
    if(NOT t IN_LIST declared)
      list(APPEND failures "${component}/CMakeLists.txt: includes ${t} but does not name it in DEPS")
    endif()
  endforeach()
  foreach(t ${declared})
    if(NOT t IN_LIST used)
      list(APPEND failures "${component}/CMakeLists.txt: names ${t} in DEPS but includes nothing of it")
    endif()
  endforeach()
endforeach()

if(failures)
  string(REPLACE ";" "\n" msg "${failures}")
  message(FATAL_ERROR "layer violations:\n${msg}")
endif()
message(STATUS "layering: every component includes only components below it and names them in DEPS")
