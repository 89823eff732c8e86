// The cash-out summary and the leave-or-move menu.
#pragma once

#include <string>
#include <string_view>

namespace reelix {

struct Game;

// " 5:05 PM" from "17:05:33".
std::string timeText(std::string_view clockText);
[[noreturn]] void cashOut(Game& game);

}  // namespace reelix
