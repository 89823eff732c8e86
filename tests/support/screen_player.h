// A player for the headless host that reads on the presented screen what the
// game waits for and answers it: the machine choice at the door, the money,
// the device, the coin and pull prompts, and the menu after the summary.
#pragma once

#include <functional>
#include <string>

#include "hosts/headless/headless_host.h"

namespace reelix {

class ScreenPlayer {
 public:
  enum class Wait { Door, Money, Device, Coin, Pull, Menu, Unknown };

  // Answers for the host from now on (it becomes the host's onIdle).
  explicit ScreenPlayer(HeadlessHost& host);
  ScreenPlayer(const ScreenPlayer&) = delete;
  ScreenPlayer& operator=(const ScreenPlayer&) = delete;

  // What the game waits for on the presented screen.
  Wait waitingFor() const;

  // The keys given at each wait: one PC key ("\r", "\x1b", "\0H"), or a text
  // typed key by key ("5\r"). The count of that wait is raised before its
  // answer is asked for, so the first coin prompt answers with coinPrompts 1.
  std::function<std::string()> atDoor = [] { return std::string("q"); };
  std::function<std::string()> atMoney = [] { return std::string("5\r"); };
  std::function<std::string()> atDevice = [] { return std::string("1"); };
  std::function<std::string()> atCoin = [] { return std::string("\r"); };
  std::function<std::string()> atPull = [] { return std::string("\r"); };
  std::function<std::string()> atMenu = [] { return std::string("e"); };

  int doors = 0, deviceChoices = 0, coinPrompts = 0, pulls = 0, menus = 0;

 private:
  // A screen the player has no answer for fails the test.
  bool answer();

  HeadlessHost& host_;
};

}  // namespace reelix
