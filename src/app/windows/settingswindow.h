#pragma once

#include "player/playersettings.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// "设置": the program's settings, one page per part, saved together into the
// settings file. The player page comes with the window; other parts add
// theirs with addPage().
class SettingsWindow : public QDialog
{
    Q_OBJECT

public:
    // `notice`: one line about a damaged settings file, shown on the player
    // page (empty: nothing shown). `searchPath`: where players are looked for
    // (empty means PATH).
    SettingsWindow(const QString &iniPath, const PlayerSettings &player, const QString &notice,
                   QWidget *parent = nullptr, const QStringList &searchPath = {});

    // Adds `page` under `title`. On "保存" every page's `save` runs in the
    // order the pages were added; one that gives false (after telling the
    // user why) keeps the window open.
    void addPage(QWidget *page, const QString &title, std::function<bool()> save = {});

    // The player as chosen on the player page.
    PlayerSettings chosenPlayer() const;

Q_SIGNALS:
    // The player part was written to the settings file.
    void playerSaved(const PlayerSettings &player);

private:
    QWidget *makePlayerPage(const PlayerSettings &player, const QString &notice, const QStringList &searchPath);
    void showChoice();
    void browseProgram();
    bool savePlayer();
    void saveAll();

    QString m_iniPath;
    QTabWidget *m_pages = nullptr;
    QComboBox *m_playerChoice = nullptr;
    QLineEdit *m_program = nullptr;
    QPushButton *m_browse = nullptr;
    QLineEdit *m_arguments = nullptr;
    QCheckBox *m_stripAds = nullptr;
    QString m_customProgram;
    QList<std::function<bool()>> m_savers;
};
