/*
 * Places text by moving the cursor and then printing to one of two file numbers, the console
 * channel or the screen. Messages choose between them at each call by the speechOff flag in the
 * game's state, so a toggle takes effect from the next message.
 */
#include "cabinet/channels.h"

#include "cabinet/regions.h"
#include "console/console.h"
#include "visit/visit.h"

namespace reelix {

void writeChannel(Game& game, int row, int col, std::string_view text, bool lineEnd) {
  game.console.moveCursor(row, col);
  game.console.printText(kConsoleChannel, text, lineEnd);
}

void writeDirect(Game& game, int row, int col, std::string_view text) {
  game.console.moveCursor(row, col);
  game.console.printText(kScreen, text, true);
}

void writeMessage(Game& game, int row, int col, std::string_view text) {
  if (game.state().speechOff == 1) {
    writeDirect(game, row, col, text);
  } else {
    writeChannel(game, row, col, text);
  }
}

void openConsoleChannel(Game& game) {
  game.console.openFile(kConsoleChannel, "con", FileMode::Output);
}

void closeConsoleChannel(Game& game) {
  game.console.closeFile(kConsoleChannel);
}

void toggleSpeech(Game& game) {
  std::int16_t& off = game.state().speechOff;
  off = off == 1 ? 0 : 1;
}

void speechHint(Game& game) {
  writeChannel(game, kPromptRow, kPromptColumn,
               "press the t to toggle the speaking of the messages");
  // The hint is wiped from the screen at once, by the direct route so that the blanks are not sent
  // to speech.
  writeDirect(game, kPromptRow, kPromptColumn, std::string(60, ' '));
}

}  // namespace reelix
