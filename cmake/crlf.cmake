# Copies the text file IN to OUT with CR LF line ends, for the files that a Windows user opens in
# Notepad. The sources keep LF, as everything else in the tree does.
#   cmake -DIN=<file> -DOUT=<file> -P cmake/crlf.cmake
file(READ "${IN}" content)
string(REPLACE "\r\n" "\n" content "${content}")
string(REPLACE "\n" "\r\n" content "${content}")
file(WRITE "${OUT}" "${content}")
