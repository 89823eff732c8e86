// Placeholders until the cabinet is built; its own sources replace this file.
#include <stdexcept>

#include "cabinet/cabinet.h"

namespace reelix {
void drawCabinet(Game&) { throw std::logic_error("drawCabinet is not built yet"); }
void coinSounds(Game&) { throw std::logic_error("coinSounds is not built yet"); }
void armPull(Game&) { throw std::logic_error("armPull is not built yet"); }
}  // namespace reelix
