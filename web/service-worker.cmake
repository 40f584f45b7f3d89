# Writes the page's service worker (OUTPUT) from its source (SOURCE) with the build's version, a digest of
# the contents of the files it keeps (FILES, a list of names in DIR), and their names.
#   cmake -DSOURCE=... -DOUTPUT=... -DDIR=... -DFILES=a;b;c -P service-worker.cmake
set(digests "")
foreach(file ${FILES})
  file(SHA256 ${DIR}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 MAILCODE_WEB_VERSION)
list(JOIN FILES " " MAILCODE_WEB_FILES)
configure_file(${SOURCE} ${OUTPUT} @ONLY)
