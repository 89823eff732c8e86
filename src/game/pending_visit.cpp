// Placeholders until the entrance and the summary are built; their own sources replace this file.
#include <stdexcept>

#include "game/entrance.h"
#include "game/summary.h"

namespace reelix {
void enterCasino(Game&) {
  throw std::logic_error("enterCasino is not built yet");
}
void showHelp(Game&) {
  throw std::logic_error("showHelp is not built yet");
}
std::string timeText(std::string_view) {
  throw std::logic_error("timeText is not built yet");
}
void cashOut(Game&) {
  throw std::logic_error("cashOut is not built yet");
}
}  // namespace reelix
