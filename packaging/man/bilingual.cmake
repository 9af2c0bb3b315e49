# The manual pages in English and in Simplified Chinese, each pair from one source. A source line
# is shared by both pages (requests, program and option names) or belongs to one language, marked
# "@en " or "@zh ". Every run of English lines is followed at once by a run of Chinese ones, with
# the same section and paragraph requests in the same order, so that neither page can document
# a section, an item or a paragraph the other leaves out.

set(FORMS_MAN_LANGUAGES en zh)

# The requests that make a page's outline; the two halves of a pair must hold the same ones.
set(forms_man_outline "^\\.(TH|SH|SS|TP|IP|PP|P|LP|RS|RE)( |$)")

# Groff 1.22 breaks lines only at spaces, and Chinese has none: its own rules for Chinese
# (zh.tmac, which man loads by itself only for pages it finds under a zh folder) let lines break
# between characters, a ragged right edge keeps lines without spaces from being stretched, and
# the Latin words among them are names, not to be hyphenated. Groff 1.23's man macros set the
# adjustment and hyphenation again at every paragraph, from AD and HY: those say the same.
set(forms_man_setup_zh ".if \\n(.g .mso zh.tmac\n.ds AD l\n.ad l\n.nr HY 0\n.nh\n")

# The half of `source` (its text in `text`) in `language`, in `out`; fails the configure at the
# first line that breaks the pairing.
function(forms_man_language source text language out)
  if(NOT language IN_LIST FORMS_MAN_LANGUAGES)
    message(FATAL_ERROR "manual pages are written in ${FORMS_MAN_LANGUAGES}, not ${language}")
  endif()
  set(result "")
  set(state shared)  # shared, en or zh: the kind of the line before
  set(n 0)
  set(rest "${text}")
  while(NOT "${rest}" STREQUAL "" OR NOT state STREQUAL "shared")
    # At the end, one more pass as if a shared line followed, to close the last pair.
    if("${rest}" STREQUAL "")
      set(kind shared)
      set(at_end TRUE)
    else()
      math(EXPR n "${n} + 1")
      string(FIND "${rest}" "\n" eol)
      if(eol EQUAL -1)
        set(line "${rest}")
        set(rest "")
      else()
        string(SUBSTRING "${rest}" 0 ${eol} line)
        math(EXPR eol "${eol} + 1")
        string(SUBSTRING "${rest}" ${eol} -1 rest)
      endif()
      set(at_end FALSE)
      set(kind shared)
      if(line MATCHES "^@([a-zA-Z_]+)( (.*))?$")
        set(kind "${CMAKE_MATCH_1}")
        set(content "${CMAKE_MATCH_3}")
        if(NOT kind IN_LIST FORMS_MAN_LANGUAGES)
          message(FATAL_ERROR "${source}:${n}: \"@${kind}\" is not one of the pages' languages (${FORMS_MAN_LANGUAGES})")
        endif()
        if("${content}" STREQUAL "")
          message(FATAL_ERROR "${source}:${n}: an empty @${kind} line")
        endif()
      else()
        set(content "${line}")
      endif()
    endif()

    if(kind STREQUAL "zh" AND state STREQUAL "shared")
      message(FATAL_ERROR "${source}:${n}: Chinese lines with no English lines before them; "
                          "each run of @zh lines follows the @en lines it translates")
    endif()
    if(kind STREQUAL "shared" AND state STREQUAL "en")
      message(FATAL_ERROR "${source}:${en_start}: English lines with no Chinese lines after them; "
                          "each run of @en lines is followed by its run of @zh lines")
    endif()
    if(NOT kind STREQUAL "zh" AND state STREQUAL "zh" AND NOT "${outline_en}" STREQUAL "${outline_zh}")
      message(FATAL_ERROR "${source}:${en_start}: the English lines have the requests \"${outline_en}\" and "
                          "the Chinese lines after them \"${outline_zh}\"; both languages need the same ones")
    endif()
    if(at_end)
      break()
    endif()

    if(kind STREQUAL "en" AND NOT state STREQUAL "en")
      set(en_start ${n})
      set(outline_en "")
      set(outline_zh "")
    endif()
    if(NOT kind STREQUAL "shared" AND content MATCHES "${forms_man_outline}")
      string(APPEND outline_${kind} " .${CMAKE_MATCH_1}")
    endif()
    set(state ${kind})
    if(kind STREQUAL "shared" OR kind STREQUAL language)
      string(APPEND result "${content}\n")
    endif()
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Writes `output` with `text` unless it holds it already, so that what is made from it is not
# made again.
function(forms_write_if_changed output text)
  if(EXISTS ${output})
    file(READ ${output} old)
    if("${old}" STREQUAL "${text}")
      return()
    endif()
  endif()
  file(WRITE ${output} "${text}")
endfunction()

# The page `source` in `language`, at `output`: @MAN_COMMON@ stands for common.man's half in the
# same language, @PROJECT_VERSION@ for the version.
function(forms_man_page source common language output)
  file(READ ${source} text)
  file(READ ${common} common_text)
  forms_man_language(${common} "${common_text}" ${language} common_text)
  # The line @MAN_COMMON@ stands on ends it.
  string(REGEX REPLACE "\n$" "" common_text "${common_text}")
  string(CONFIGURE "${common_text}" MAN_COMMON @ONLY)
  forms_man_language(${source} "${text}" ${language} text)
  if(DEFINED forms_man_setup_${language})
    # Right after the .TH line.
    string(FIND "\n${text}" "\n.TH " th)
    if(th EQUAL -1)
      message(FATAL_ERROR "${source}: no .TH line")
    endif()
    string(SUBSTRING "${text}" ${th} -1 tail)
    string(FIND "${tail}" "\n" eol)
    math(EXPR eol "${th} + ${eol} + 1")
    string(SUBSTRING "${text}" 0 ${eol} head)
    string(SUBSTRING "${text}" ${eol} -1 tail)
    set(text "${head}${forms_man_setup_${language}}${tail}")
  endif()
  string(CONFIGURE "${text}" text @ONLY)
  forms_write_if_changed(${output} "${text}")
endfunction()
