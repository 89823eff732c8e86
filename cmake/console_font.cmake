# Turns a PC console font (PSF1 or PSF2, optionally gzip-compressed) into a C++
# source file holding its first 256 glyphs of 8 x 16 pixels, one byte a glyph
# row, most significant bit leftmost. Run at build time:
#
#   cmake -DFONT=/usr/share/consolefonts/default8x16.psf.gz -DOUT=vga_font.cpp
#         -DWORK=dir -P console_font.cmake
#
# The font compiled into Reelix by default is default8x16 from Debian's
# console-data package (the Latin-1 console fonts by H. Peter Anvin), licensed
# under the GNU General Public License, version 2; see doc/font.md.
#
# Glyphs are taken in the font's own order, so the font must be laid out as code
# page 437. When the font carries a Unicode table, a sample of code page 437's
# glyphs is checked against it and a font in another order is refused.
cmake_minimum_required(VERSION 3.25)

foreach(var FONT OUT WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "console_font.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${FONT}")
  message(FATAL_ERROR "console font ${FONT} not found (Debian: apt-get install console-data)")
endif()

set(raw "${FONT}")
if(FONT MATCHES "\\.gz$")
  find_program(GZIP_PROGRAM gzip REQUIRED)
  file(MAKE_DIRECTORY "${WORK}")
  set(raw "${WORK}/console_font.psf")
  execute_process(COMMAND "${GZIP_PROGRAM}" -dc "${FONT}" OUTPUT_FILE "${raw}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot decompress ${FONT}")
  endif()
endif()
file(READ "${raw}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")

# Reads an unsigned little-endian number of `bytes` bytes at `offset`.
function(read_le out offset bytes)
  set(value "")
  math(EXPR last "${bytes} - 1")
  foreach(i RANGE ${last})
    math(EXPR at "(${offset} + ${i}) * 2")
    string(SUBSTRING "${hex}" ${at} 2 byte)
    set(value "${byte}${value}")
  endforeach()
  math(EXPR value "0x${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

string(SUBSTRING "${hex}" 0 4 magic1)
string(SUBSTRING "${hex}" 0 8 magic2)
set(table -1)
set(psf2 OFF)
if(magic1 STREQUAL "3604")
  read_le(mode 2 1)
  read_le(height 3 1)
  set(width 8)
  set(glyphStart 4)
  set(glyphCount 256)
  math(EXPR wide "${mode} & 1")
  if(wide)
    set(glyphCount 512)
  endif()
  math(EXPR hasTable "${mode} & 6")
  if(hasTable)
    math(EXPR table "${glyphStart} + ${glyphCount} * ${height}")
  endif()
elseif(magic2 STREQUAL "72b54a86")
  set(psf2 ON)
  read_le(glyphStart 8 4)
  read_le(flags 12 4)
  read_le(glyphCount 16 4)
  read_le(glyphBytes 20 4)
  read_le(height 24 4)
  read_le(width 28 4)
  if(NOT glyphBytes EQUAL height)
    message(FATAL_ERROR "${FONT}: glyphs of ${glyphBytes} bytes are not 8 pixels wide")
  endif()
  math(EXPR hasTable "${flags} & 1")
  if(hasTable)
    math(EXPR table "${glyphStart} + ${glyphCount} * ${glyphBytes}")
  endif()
else()
  message(FATAL_ERROR "${FONT} is not a PSF console font")
endif()
if(NOT width EQUAL 8 OR NOT height EQUAL 16)
  message(FATAL_ERROR "${FONT} has ${width} x ${height} glyphs; 8 x 16 are needed")
endif()
if(glyphCount LESS 256)
  message(FATAL_ERROR "${FONT} has only ${glyphCount} glyphs")
endif()
math(EXPR glyphEnd "${glyphStart} + 256 * 16")
if(size LESS glyphEnd)
  message(FATAL_ERROR "${FONT} is cut short")
endif()

# The Unicode table, when there is one: per glyph, its code points up to a
# terminator; PSF1 has them as 16-bit little-endian numbers ending in FFFF,
# PSF2 as UTF-8 ending in FF. Each check is glyph=UTF-16LE=UTF-8, in hex.
if(table GREATER -1)
  set(checks "1=3a26=e298ba" "3=6526=e299a5" "65=4100=41" "130=e900=c3a9" "176=9125=e29691"
             "177=9225=e29692" "178=9325=e29693" "186=5125=e29591" "196=0025=e29480"
             "205=5025=e29590" "219=8825=e29688" "220=8425=e29684" "221=8c25=e2968c"
             "222=9025=e29690" "223=8025=e29680" "227=c003=cf80" "254=a025=e296a0")
  if(psf2)
    set(unit 2)
    set(terminator "ff")
    set(pick 2)
  else()
    set(unit 4)
    set(terminator "ffff")
    set(pick 1)
  endif()
  math(EXPR at "${table} * 2")
  string(SUBSTRING "${hex}" ${at} -1 tableHex)
  string(LENGTH "${tableHex}" tableLength)
  set(glyph 0)
  set(entry "")
  set(pos 0)
  list(POP_FRONT checks check)
  while(pos LESS tableLength AND check)
    string(SUBSTRING "${tableHex}" ${pos} ${unit} piece)
    math(EXPR pos "${pos} + ${unit}")
    if(NOT piece STREQUAL terminator)
      string(APPEND entry "${piece}")
      continue()
    endif()
    string(REPLACE "=" ";" want "${check}")
    list(GET want 0 wantGlyph)
    list(GET want ${pick} wantCode)
    if(glyph EQUAL wantGlyph)
      # The code point as a whole unit of the entry, not straddling two.
      string(REPEAT "." ${unit} anyUnit)
      if(NOT entry MATCHES "^(${anyUnit})*${wantCode}")
        message(FATAL_ERROR "${FONT} is not in code page 437 order (glyph ${glyph})")
      endif()
      list(POP_FRONT checks check)
    endif()
    math(EXPR glyph "${glyph} + 1")
    set(entry "")
  endwhile()
  if(check)
    message(FATAL_ERROR "${FONT}: Unicode table ends before glyph ${check}")
  endif()
endif()

get_filename_component(fontName "${FONT}" NAME)
set(body "")
foreach(code RANGE 255)
  math(EXPR at "(${glyphStart} + ${code} * 16) * 2")
  string(SUBSTRING "${hex}" ${at} 32 rows)
  string(REGEX REPLACE "(..)" "0x\\1, " rows "${rows}")
  string(STRIP "${rows}" rows)
  string(APPEND body "    ${rows}\n")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated at build time from ${fontName}; do not edit.
#include \"pixel/vga_font.h\"

namespace reelix::vga {

const std::array<std::uint8_t, 256 * kGlyphRows> kFont = {
${body}};

}  // namespace reelix::vga
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
