# The numbers the backend, the page and the browser tests share (shared_constants.json), as a
# header for the backend and as the script the card's code starts with (--pre-js).
#   xmas_shared_constants(JSON HEADER_OUT SCRIPT_OUT)
function(xmas_shared_constants json header script)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${json})
  file(READ ${json} text)
  foreach(group cardEvents menuChoices)
    string(JSON count LENGTH "${text}" ${group})
    math(EXPR last "${count} - 1")
    foreach(k RANGE ${last})
      string(JSON name MEMBER "${text}" ${group} ${k})
      string(JSON ${name} GET "${text}" ${group} ${name})
    endforeach()
  endforeach()
  string(JSON audioChunkFrames GET "${text}" audioChunkFrames)
  string(JSON droppedPicture GET "${text}" droppedPicture)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/shared_constants.h.in ${header} @ONLY)
  string(JSON shared REMOVE "${text}" about)
  string(REGEX REPLACE "[ \n]+" " " shared "${shared}")
  file(CONFIGURE OUTPUT ${script} CONTENT
    "// Written by the build from src/backends/web/shared_constants.json.\nvar XMAS_SHARED = ${shared};\n"
    @ONLY)
endfunction()
