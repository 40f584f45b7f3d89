# Copies the text file IN to OUT with CR LF line ends, for the files that a Windows user opens in
# Notepad; with -DBOM=ON also with a UTF-8 byte order mark, without which Notepad may take UTF-8 for
# the ANSI code page. The sources keep LF and no mark, as everything else in the tree does.
#   cmake -DIN=<file> -DOUT=<file> [-DBOM=ON] -P cmake/crlf.cmake
file(READ "${IN}" content)
string(REPLACE "\r\n" "\n" content "${content}")
string(REPLACE "\n" "\r\n" content "${content}")
if(BOM)
  string(ASCII 239 187 191 mark)
  string(PREPEND content "${mark}")
endif()
file(WRITE "${OUT}" "${content}")
