// The casino entrance: greeting, pay table, machine choice, money, cabinet.
#pragma once

namespace reelix {

struct Game;

void enterCasino(Game& game);
[[noreturn]] void showHelp(Game& game);

}  // namespace reelix
