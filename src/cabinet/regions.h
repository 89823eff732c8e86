// The places on the screen that several rooms of the game share: the reel
// windows, the light bar, the arm, the side panel, the money line and the
// prompt row. Rows 1 to 25 and columns 1 to 80, counted from 1.
#pragma once

#include <array>

namespace reelix {

// The reel windows' symbols: the top row, the pay line and the bottom row, each
// reel's seven characters from its column.
inline constexpr int kReelTopRow = 5;
inline constexpr int kPayLineRow = 7;
inline constexpr int kReelBottomRow = 9;
inline constexpr std::array<int, 3> kReelColumn = {20, 31, 42};

// The light bar near the foot of the cabinet.
inline constexpr int kLightBarRow = 16;

// The arm stands in this column (its hub and the handle's second cell beside);
// its handle rests at the top row and is pulled down to the lowest, the shaft
// below it reaching row 12.
inline constexpr int kArmColumn = 58;
inline constexpr int kArmRestRow = 4;
inline constexpr int kArmLowestRow = 11;
inline constexpr int kArmFootRow = 12;

// The side panel right of the cabinet: the pays line ("Pays $" and the amount
// after it) and the two rows of a losing remark.
inline constexpr int kPanelColumn = 62;
inline constexpr int kPaysRow = 6;
inline constexpr int kPaysAmountColumn = kPanelColumn + 7;
inline constexpr int kRemarkRow = 8;
inline constexpr int kRemarkSecondRow = 10;

// The money line under the cabinet: "You now have $" and the amount. The device
// choice is asked on the same row before the first one is written.
inline constexpr int kMoneyRow = 20;
inline constexpr int kMoneyLabelColumn = 20;
inline constexpr int kMoneyAmountColumn = 35;

// The prompt row: the coin and pull prompts and the speech hint.
inline constexpr int kPromptRow = 22;
inline constexpr int kPromptColumn = 20;

}  // namespace reelix
