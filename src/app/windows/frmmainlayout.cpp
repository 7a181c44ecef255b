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
    // The captions' rooms are as tall as a line of the taller of the CJK fonts
    // the package accepts (Noto Sans CJK; WenQuanYi Micro Hei needs less),
    // with their feet clear of the control beneath.
    {"Label5", {120, 7650, 2970, 270}},
    {"searchProgress", {5040, 7635, 3615, 270}},
    // Where searchProgress stands while a search runs (the button is hidden
    // then); clear of Label5 however long its caption grows.
    {"sourcesButton", {7440, 7620, 1215, 300}},
    // At the right of the foot row, clear of searchProgress.
    {"mergeButton", {8760, 7620, 1215, 300}},
    // Shown while the favourites are listed, when no search runs; the
    // progress keeps clear of Label5 by itself.
    {"checkUpdatesButton", {6120, 7620, 1215, 300}},
    {"updateCheckProgress", {4440, 7650, 1575, 240}},
    // Between Label5 and the progress of a search or an update check.
    {"historyButton", {3240, 7620, 1095, 300}},
    // Detail page
    {"Frame3", {0, 0, 10095, 7935}},
    {"Image1", {240, 240, 2655, 3255}},
    {"Label3", {3120, 240, 420, 210}},
    {"Text2", {3120, 600, 6735, 2895}},
    {"Label4_0", {240, 3615, 4095, 315}},
    // Above List1, beside its caption.
    {"lineBox", {4440, 3600, 3375, 330}},
    {"List1", {240, 3960, 7575, 1650}},
    {"Text3", {3960, 4560, 2655, 375}},
    {"Label4_1", {240, 5775, 3885, 315}},
    // Beside Label4_1, on its baseline, up to List2's right edge: the strip
    // under the play lists is too low for a line of either font.
    {"truncatedLabel", {4320, 5835, 3495, 255}},
    {"List2", {240, 6120, 7575, 1650}},
    {"Frame4", {7920, 3840, 2055, 3975}},
    {"Command1_0", {120, 240, 1815, 495}},
    {"Command1_1", {120, 840, 1815, 495}},
    {"probeButton", {120, 1440, 1815, 495}},
    {"Command4", {120, 3360, 1815, 495}},
};

} // namespace

std::span<const Placement> frmMainLayout()
{
    return kLayout;
}
