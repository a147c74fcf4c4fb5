# Runs sorvan-content unless the stamp beside the archive already holds the hash of every input:
# the generator's and its writers' sources, the id data, the cel-grid constants, the compatibility
# script, the art list and the versions of the Debian packages the glyphs, voices and compression come
# from.
# Run with -DGENERATOR= -DROOT= -DPAK= -DART=.
file(GLOB_RECURSE inputs
  ${ROOT}/content/*.cpp ${ROOT}/content/*.h ${ROOT}/content/*.cmake
  ${ROOT}/tools/resgen/*.cpp ${ROOT}/tools/pak/*.cpp ${ROOT}/tools/ppf/*.cpp ${ROOT}/tools/qan/*.cpp
  ${ROOT}/tools/modwriter/*.cpp ${ROOT}/tools/p3d/*.cpp ${ROOT}/tools/effectdef/*.cpp
  ${ROOT}/framework/resources/imagelib/ImageLibWrite.cpp ${ROOT}/framework/display/EffectDefinition.cpp)
list(SORT inputs)
list(APPEND inputs ${ROOT}/game/resources/ResourceIds.txt ${ROOT}/game/resources/CelGrids.h
     ${ROOT}/content/compat.cfg)
set(text "art ${ART}\n")
foreach(f ${inputs})
  file(SHA256 ${f} h)
  file(RELATIVE_PATH rel ${ROOT} ${f})
  string(APPEND text "${rel} ${h}\n")
endforeach()
execute_process(COMMAND dpkg-query -W -f=\${Package}=\${Version}\\n
                        libfreetype6 fonts-dejavu-core fonts-dejavu-extra espeak-ng zlib1g libpng16-16
                OUTPUT_VARIABLE versions ERROR_QUIET)
string(APPEND text "${versions}")
string(SHA256 hash "${text}")

set(stamp ${PAK}.stamp)
if(EXISTS ${PAK} AND EXISTS ${stamp})
  file(READ ${stamp} old)
  if(old STREQUAL hash)
    return()
  endif()
endif()
string(REPLACE ";" "," arts "${ART}")
execute_process(COMMAND ${GENERATOR} --art ${arts} --jobs 2 ${ROOT}/game/resources/ResourceIds.txt ${PAK}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${stamp})
  message(FATAL_ERROR "sorvan-content failed")
endif()
file(WRITE ${stamp} "${hash}")
