#include "frmmainlayout.h"

namespace {

constexpr Placement kLayout[] = {
    {"FrmMain", {0, 0, 10095, 7965}},
    // Search page
    {"Frame2", {0, 0, 10095, 7935}},
    {"Text1", {120, 240, 6135, 270}},
    {"Command2", {6360, 180, 1215, 375}},
    {"Command3", {7680, 180, 1215, 375}},
    {"Command5", {9000, 180, 975, 375}},
    {"ListView1", {120, 660, 9855, 6915}},
    {"Label5", {120, 7680, 2970, 180}},
    {"searchProgress", {6360, 7635, 3615, 270}},
    // At the right of the foot row, where searchProgress stands while a
    // search runs (the button is hidden then); clear of Label5 however long
    // its caption grows.
    {"sourcesButton", {8760, 7620, 1215, 300}},
    // Detail page
    {"Frame3", {0, 0, 10095, 7935}},
    {"Image1", {240, 240, 2655, 3255}},
    {"Label3", {3120, 240, 420, 210}},
    {"Text2", {3120, 600, 6735, 2895}},
    {"Label4_0", {240, 3720, 4095, 210}},
    {"List1", {240, 3960, 7575, 1650}},
    {"Text3", {3960, 4560, 2655, 375}},
    {"Label4_1", {240, 5880, 3885, 210}},
    {"List2", {240, 6120, 7575, 1650}},
    // Under the play lists, in the frame's last free strip.
    {"truncatedLabel", {240, 7770, 7575, 165}},
    {"Frame4", {7920, 3840, 2055, 3975}},
    {"Command1_0", {120, 240, 1815, 495}},
    {"Command1_1", {120, 840, 1815, 495}},
    {"Command4", {120, 3360, 1815, 495}},
};

} // namespace

std::span<const Placement> frmMainLayout()
{
    return kLayout;
}
