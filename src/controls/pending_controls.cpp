// Placeholders until the controls are built; their own sources replace this file.
#include <stdexcept>

#include "controls/controls.h"

namespace reelix {
// Each function of controls.h is defined here with the same signature and throws std::logic_error
// with its own name, so callers link but stop at the first control they use. Linked beside
// controls.cpp, these would be duplicate definitions.
StickThresholds thresholdsFor(std::int16_t) { throw std::logic_error("thresholdsFor is not built yet"); }
void chooseDevice(Game&) { throw std::logic_error("chooseDevice is not built yet"); }
void insertCoinByKey(Game&) { throw std::logic_error("insertCoinByKey is not built yet"); }
void insertCoinByStick(Game&) { throw std::logic_error("insertCoinByStick is not built yet"); }
void pullArmByKey(Game&) { throw std::logic_error("pullArmByKey is not built yet"); }
void pullArmByStick(Game&) { throw std::logic_error("pullArmByStick is not built yet"); }
void onTrigger(Game&) { throw std::logic_error("onTrigger is not built yet"); }
}  // namespace reelix
