#pragma once

#include <QWidget>

// The about window: two pictures with a heading each, a line of thanks, and
// "确定", and where the program keeps its files. It belongs to no other window, so it stays open when the main
// window closes, and there is at most one of it.
class FrmAbout : public QWidget
{
    Q_OBJECT

public:
    // Shows the about window, opening a new one (centred on the screen)
    // only when none is open. Returns it.
    static FrmAbout *showAbout();
    // The open about window, or nullptr.
    static FrmAbout *instance();
    // The folder the program keeps its files in, shown as "数据位置: …";
    // an empty folder shows that none could be used. Set once at start.
    static void setDataFolder(const QString &folder);

    ~FrmAbout() override;

private:
    FrmAbout();
};
