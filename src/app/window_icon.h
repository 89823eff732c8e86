// The program's icon: the slot machine as the game draws it, through the pixel
// screen, shown 4:3 as the VGA's monitors showed it and made N x N by area, on a
// transparent square. The window sets it as its own icon; the icon files of the
// desktop menu are drawn from it at build time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reelix {

// The cabinet's own pixels, as the pixel screen draws it: every cell it
// covers, the VGA's pixels in red, green, blue and alpha, row by row.
struct CabinetPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};
CabinetPicture cabinetPicture();

// The same pixels as a scalable icon (SVG): each pixel a square of its
// colour, 1.35 times as tall as wide, centred on a transparent square.
std::string cabinetIconSvg();

// size x size pixels of four bytes, red, green, blue and alpha, row by row;
// empty when size is outside 16 to 1024.
std::vector<std::uint8_t> cabinetIcon(int size);

}  // namespace reelix
