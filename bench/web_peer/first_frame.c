/* A minimal emscripten page's program, as the field writes one: main reads the
   casino's files that the page preloads beside the .wasm, fills a 720 x 400
   picture (a frame and one block per byte of the wheel file's first rows) and
   puts it on the canvas once, then returns. */
#include <emscripten.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

EM_JS(void, show_picture, (const uint8_t *pixels, int width, int height), {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', {alpha : false});
  const picture = context.createImageData(width, height);
  picture.data.set(HEAPU8.subarray(pixels, pixels + width * height * 4));
  context.putImageData(picture, 0, 0);
});

enum { WIDTH = 720, HEIGHT = 400 };

static void fill(uint8_t *pixels, int x, int y, int w, int h, uint32_t rgb) {
  for (int r = y; r < y + h; r++)
    for (int c = x; c < x + w; c++) {
      uint8_t *p = pixels + (r * WIDTH + c) * 4;
      p[0] = rgb >> 16;
      p[1] = rgb >> 8;
      p[2] = rgb;
      p[3] = 255;
    }
}

int main(void) {
  static uint8_t pixels[WIDTH * HEIGHT * 4];
  fill(pixels, 0, 0, WIDTH, HEIGHT, 0x0000aa);
  fill(pixels, 9, 16, WIDTH - 18, HEIGHT - 32, 0x000000);
  FILE *wheel = fopen("/casino/sltwheel.dat", "rb");
  if (!wheel) return 1;
  int c, n = 0;
  while ((c = fgetc(wheel)) != EOF && n < 78 * 23) {
    if (c > ' ') fill(pixels, 9 + (n % 78) * 9, 16 + (n / 78) * 16, 8, 14, 0xaaaaaa);
    n++;
  }
  fclose(wheel);
  show_picture(pixels, WIDTH, HEIGHT);
  return 0;
}
