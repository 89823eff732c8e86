/*
 * Plays the game's prompts for a test. The constructor hooks answer into the host's idle callback;
 * answer has waitingFor recognise the prompt by its text at a fixed place, asks the matching
 * callback for keys and feeds them to the host.
 */
#include "support/screen_player.h"

#include <gtest/gtest.h>

namespace reelix {

ScreenPlayer::ScreenPlayer(HeadlessHost& host) : host_(host) {
  // The callback holds this, so the player must outlive the host's last idle call.
  host_.onIdle = [this] { return answer(); };
}

ScreenPlayer::Wait ScreenPlayer::waitingFor() const {
  const CellScreen& s = host_.presented();
  if (s.bytes(18, 5, 15) == "Press M to Move") return Wait::Menu;
  if (s.bytes(22, 1, 6) == "OK, an") return Wait::Money;
  if (s.bytes(17, 1, 16) == "Please press the") return Wait::Door;
  if (s.bytes(20, 20, 8) == "Press #1") return Wait::Device;
  if (s.bytes(22, 20, 26) == "Press Enter to insert coin") return Wait::Coin;
  if (s.bytes(22, 20, 27) == "Press Enter to pull the arm") return Wait::Pull;
  return Wait::Unknown;
}

bool ScreenPlayer::answer() {
  std::string keys;
  switch (waitingFor()) {
    case Wait::Door:
      ++doors;
      keys = atDoor();
      break;
    case Wait::Money:
      keys = atMoney();
      break;
    case Wait::Device:
      ++deviceChoices;
      keys = atDevice();
      break;
    case Wait::Coin:
      ++coinPrompts;
      keys = atCoin();
      break;
    case Wait::Pull:
      ++pulls;
      keys = atPull();
      break;
    case Wait::Menu:
      ++menus;
      keys = atMenu();
      break;
    case Wait::Unknown:
      ADD_FAILURE() << "no answer for this screen:\n" << host_.presented().text();
      return false;
  }
  // A leading NUL marks a two-byte PC key: "\0H" is pushed as one key, while "5\r", also two
  // bytes, is typed as two.
  if (keys.size() == 1 || (keys.size() == 2 && keys[0] == '\0')) {
    host_.pushKey(keys);
  } else {
    host_.type(keys);
  }
  return true;
}

}  // namespace reelix
