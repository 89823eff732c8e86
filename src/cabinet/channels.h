// The routes by which text reaches the screen and the speech facility, and
// the player's switch for speaking the prompts and remarks.
#pragma once

#include <string_view>

namespace reelix {

struct Game;

inline constexpr int kConsoleChannel = 1;

// Through the console device: shown, and heard where speech is attached.
void writeChannel(Game& game, int row, int col, std::string_view text, bool lineEnd = true);
// Straight onto the screen in the current colour: only seen.
void writeDirect(Game& game, int row, int col, std::string_view text);
// The channel while speech is on, direct while it is off.
void writeMessage(Game& game, int row, int col, std::string_view text);
void openConsoleChannel(Game& game);
void closeConsoleChannel(Game& game);
void toggleSpeech(Game& game);
void speechHint(Game& game);

}  // namespace reelix
