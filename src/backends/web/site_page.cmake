# Writes one of the site's pages (index.html, make.html): the page with every language's words
# (WORDS_DIR/*.json) put in as one table, so that it needs no other file for them, and the
# site's own address, if any, in front of the link preview's image.
#   cmake -DPAGE=index.html -DWORDS_DIR=words -DSITE_URL=https://x/ -DOUT=site/index.html -P ...
cmake_minimum_required(VERSION 3.20)
file(READ ${PAGE} page)
file(GLOB tables ${WORDS_DIR}/*.json)
list(SORT tables)
set(words "")
foreach(table IN LISTS tables)
  get_filename_component(language ${table} NAME_WE)
  file(READ ${table} text)
  string(JSON valid ERROR_VARIABLE problem TYPE "${text}")
  if(problem)
    message(FATAL_ERROR "${table}: ${problem}")
  endif()
  string(STRIP "${text}" text)
  # Inside a script element: nothing in a table may end it.
  string(REPLACE "<" "\\u003c" text "${text}")
  string(APPEND words "\n    \"${language}\": ${text},")
endforeach()
string(REPLACE "/*@WORDS@*/{}" "{${words}\n  }" page "${page}")
string(REPLACE "@SITE_URL@" "${SITE_URL}" page "${page}")
if(SITE_URL)
  string(REPLACE "<!--@SITE_URL_TAG@-->" "<meta property=\"og:url\" content=\"${SITE_URL}\">"
    page "${page}")
else()
  string(REPLACE "<!--@SITE_URL_TAG@-->\n" "" page "${page}")
endif()
file(WRITE ${OUT} "${page}")
