# One language's half of a bilingual manual-page source, as the build makes it:
# cmake -DSOURCE=FILE -DLANGUAGE=en|zh -DOUTPUT=FILE -P run.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../packaging/man/bilingual.cmake)
file(READ ${SOURCE} text)
forms_man_language(${SOURCE} "${text}" ${LANGUAGE} half)
file(WRITE ${OUTPUT} "${half}")
