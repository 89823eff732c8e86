// Writes the program's icon (the window's own, app/window_icon.h) as a
// PNG file of SIZE x SIZE pixels, or as a scalable SVG of the same pixels.
//
//   reelix_icon SIZE FILE.png
//   reelix_icon svg FILE.svg
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/window_icon.h"
#include "png_writer.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "svg") {
    const std::string svg = reelix::cabinetIconSvg();
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << svg;
    if (svg.empty() || !file.flush()) {
      std::fprintf(stderr, "reelix_icon: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 16 || size > 1024) {
    std::fputs("usage: reelix_icon SIZE FILE.png (SIZE 16 to 1024), or reelix_icon svg FILE.svg\n",
               stderr);
    return 2;
  }
  reelix::png::Picture icon{size, size, reelix::cabinetIcon(size)};
  if (icon.rgba.empty()) {
    std::fputs("reelix_icon: the cabinet drew nothing\n", stderr);
    return 1;
  }
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  const std::string bytes = reelix::png::encode(icon);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file.flush()) {
    std::fprintf(stderr, "reelix_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
