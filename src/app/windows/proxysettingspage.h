#pragma once

#include "net/proxysetting.h"
#include "text/expected.h"

#include <QString>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

// The proxy page of the settings: the system's proxy (the default), none, an
// HTTP or a SOCKS5 proxy with its host and port. Shows what the settings
// file holds; "应用" keeps the choice there and makes every request follow it
// at once.
class ProxySettingsPage : public QWidget
{
    Q_OBJECT

public:
    // The settings file in the folder the program keeps its files in.
    static QString settingsFile(const QString &dataFolder);

    // `settingsFile` is read now and written on apply.
    explicit ProxySettingsPage(const QString &settingsFile, QWidget *parent = nullptr);

    // The choice as the page shows it now; a failure with the reason when
    // the host or port of an HTTP or SOCKS5 proxy is missing or not valid.
    Expected<net::ProxySetting> choice() const;

public Q_SLOTS:
    // Keeps the choice in the settings file and applies it. A choice that
    // is no proxy, or a file that cannot be written, changes nothing and
    // says why in the page's status line. True when kept and applied.
    bool apply();

private:
    void showSetting(const net::ProxySetting &setting);
    void showFields(const net::ProxyFields &fields);
    void updateFields();

    QString m_file;
    QButtonGroup *m_kinds;
    QLineEdit *m_host;
    QLineEdit *m_port;
    QPushButton *m_apply;
    QLabel *m_status;
};
