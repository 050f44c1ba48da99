# cmake -DREADME=README.md -DOUTPUT=README.txt -P windows_readme.cmake: writes
# the Windows ZIP's README.txt, the text between README.md's marks
# "<!-- README.txt begins -->" and "<!-- README.txt ends -->" without its
# backquotes, with Windows' line ends.
file(READ ${README} text)
string(FIND "${text}" "<!-- README.txt begins -->\n" begin)
string(FIND "${text}" "<!-- README.txt ends -->" end)
if(begin EQUAL -1 OR end LESS begin)
    message(FATAL_ERROR "${README} has no text between the marks of README.txt")
endif()
math(EXPR begin "${begin} + 27")
math(EXPR length "${end} - ${begin}")
string(SUBSTRING "${text}" ${begin} ${length} text)
string(REPLACE "`" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
