# Writes the site's make.html: the page with every language's words (page/words/*.json) put in
# as one table, so that the page needs no other file for them.
#   cmake -DPAGE=make.html -DWORDS_DIR=words -DOUT=site/make.html -P page_words.cmake
cmake_minimum_required(VERSION 3.20)
file(READ ${PAGE} page)
file(GLOB tables ${WORDS_DIR}/*.json)
list(SORT tables)
set(words "")
foreach(table IN LISTS tables)
  get_filename_component(language ${table} NAME_WE)
  file(READ ${table} text)
  string(JSON valid ERROR_VARIABLE problem GET "${text}" title)
  if(problem)
    message(FATAL_ERROR "${table}: ${problem}")
  endif()
  string(STRIP "${text}" text)
  # Inside a script element: nothing in a table may end it.
  string(REPLACE "<" "\\u003c" text "${text}")
  string(APPEND words "\n  \"${language}\": ${text},")
endforeach()
string(REPLACE "/*@WORDS@*/{}" "{${words}\n}" page "${page}")
file(WRITE ${OUT} "${page}")
