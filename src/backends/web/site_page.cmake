# Writes one of the site's pages (index.html, make.html): the page with every language's words
# (WORDS_DIR/*.json) put in as one JSON table, so that it needs no other file for them, the
# numbers it shares with the card's code (CONSTANTS, a JSON file, when given), and the site's
# own address, if any, in front of the link preview's image.
#   cmake -DPAGE=index.html -DWORDS_DIR=words -DCONSTANTS=shared_constants.json
#         -DSITE_URL=https://x/ -DOUT=site/index.html -P site_page.cmake
cmake_minimum_required(VERSION 3.20)
file(READ ${PAGE} page)

# Inside a script element: nothing in the data may end it.
function(script_data file out)
  file(READ ${file} text)
  string(JSON valid ERROR_VARIABLE problem TYPE "${text}")
  if(problem)
    message(FATAL_ERROR "${file}: ${problem}")
  endif()
  string(STRIP "${text}" text)
  string(REPLACE "<" "\\u003c" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(GLOB tables ${WORDS_DIR}/*.json)
list(SORT tables)
set(words "")
foreach(table IN LISTS tables)
  get_filename_component(language ${table} NAME_WE)
  script_data(${table} text)
  if(words)
    string(APPEND words ",")
  endif()
  string(APPEND words "\n  \"${language}\": ${text}")
endforeach()
string(REPLACE "/*@WORDS@*/{}" "{${words}\n}" page "${page}")
if(CONSTANTS)
  script_data(${CONSTANTS} constants)
  string(REPLACE "/*@CONSTANTS@*/{}" "${constants}" page "${page}")
  string(JSON chunk GET "${constants}" audioChunkFrames)
  string(REPLACE "@AUDIO_CHUNK_FRAMES@" "${chunk}" page "${page}")
endif()
string(REPLACE "@SITE_URL@" "${SITE_URL}" page "${page}")
if(SITE_URL)
  string(REPLACE "<!--@SITE_URL_TAG@-->" "<meta property=\"og:url\" content=\"${SITE_URL}\">"
    page "${page}")
else()
  string(REPLACE "<!--@SITE_URL_TAG@-->\n" "" page "${page}")
endif()
file(WRITE ${OUT} "${page}")
