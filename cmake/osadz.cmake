# Turns a binary file into a C++ source holding it as a read-only byte block, after checking its size and
# that it is a RIFF/WAVE image (or, with -DMAGIA=…, that its first 12 bytes in hex match that regular
# expression). Run with -DWEJSCIE=… -DWYJSCIE=… -DNAZWA=… -DROZMIAR=… [-DMAGIA=…].
file(SIZE "${WEJSCIE}" rozmiar)
if(NOT rozmiar EQUAL ROZMIAR)
  message(FATAL_ERROR "${WEJSCIE}: ${rozmiar} bytes, expected ${ROZMIAR}")
endif()
file(READ "${WEJSCIE}" glowa LIMIT 12 HEX)
if(NOT DEFINED MAGIA)
  set(MAGIA "^52494646........57415645$")
endif()
if(NOT glowa MATCHES "${MAGIA}")
  message(FATAL_ERROR "${WEJSCIE} does not start as expected (${MAGIA})")
endif()
file(READ "${WEJSCIE}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bajty "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bajty "${bajty}")
file(WRITE "${WYJSCIE}" "// Generated from ${WEJSCIE}; do not edit.\n#include <cstddef>\n#include <cstdint>\n\nextern const uint8_t ${NAZWA}[];\nextern const size_t ${NAZWA}Rozmiar;\nalignas(8) const uint8_t ${NAZWA}[] = {\n${bajty}};\nconst size_t ${NAZWA}Rozmiar = sizeof(${NAZWA});\n")
