# Writes the logic-IC library beside the program from its readable source:
# note lines (starting with "#") are dropped, every other line ends in CR LF.
# cmake -DIN=<lg.txt> -DOUT=<lg.dat> -P lg.cmake
file(STRINGS ${IN} lines)
set(text "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^#")
    string(APPEND text "${line}\r\n")
  endif()
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(RENAME ${OUT}.tmp ${OUT})
