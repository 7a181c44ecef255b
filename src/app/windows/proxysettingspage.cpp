/*
 * Builds a settings page with one radio button per proxy kind, host and port fields, an apply
 * button and a status line. The constructor reads the settings file and shows it through
 * showFields, which turns the stored fields into a setting or, when that fails, shows the raw text
 * with the reason. Choosing a kind enables host and port only for HTTP and SOCKS5. apply() checks
 * the page's choice, writes it to the file and only then makes it take effect, so a failed write
 * leaves both the file and the running proxy as they were.
 */
#include "proxysettingspage.h"

#include <QButtonGroup>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

using Kind = net::ProxySetting::Kind;

// The order here is the order of the radio buttons. Each button's id in the group is int(kind),
// which lets button(int(kind)) and checkedId() map back and forth between buttons and kinds.
constexpr struct
{
    Kind kind;
    const char *name;
    const char16_t *caption;
} kKinds[] = {
    {Kind::System, "proxySystem", u"使用系统代理（默认）"},
    {Kind::None, "proxyNone", u"不使用代理"},
    {Kind::Http, "proxyHttp", u"HTTP 代理"},
    {Kind::Socks5, "proxySocks5", u"SOCKS5 代理"},
};

// Only these two kinds use the host and port fields; System and None leave them disabled.
bool needsServer(Kind kind)
{
    return kind == Kind::Http || kind == Kind::Socks5;
}

} // namespace

QString ProxySettingsPage::settingsFile(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(u"morlavi.ini"_s);
}

ProxySettingsPage::ProxySettingsPage(const QString &settingsFile, QWidget *parent)
    : QWidget(parent), m_file(settingsFile), m_kinds(new QButtonGroup(this)), m_host(new QLineEdit(this)),
      m_port(new QLineEdit(this)), m_apply(new QPushButton(u"应用"_s, this)), m_status(new QLabel(this))
{
    setObjectName(u"proxySettingsPage"_s);
    auto *layout = new QVBoxLayout(this);
    for (const auto &entry : kKinds) {
        auto *button = new QRadioButton(QString::fromUtf16(entry.caption), this);
        button->setObjectName(QString::fromLatin1(entry.name));
        m_kinds->addButton(button, int(entry.kind));
        layout->addWidget(button);
    }

    m_host->setObjectName(u"proxyHost"_s);
    m_host->setPlaceholderText(u"127.0.0.1"_s);
    m_port->setObjectName(u"proxyPort"_s);
    m_port->setPlaceholderText(u"1080"_s);
    // The validator limits typing to 1–65535, but the field can still be empty or half-typed, so
    // choice() still has to reject such a port.
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    auto *server = new QFormLayout;
    server->addRow(u"服务器："_s, m_host);
    server->addRow(u"端口："_s, m_port);
    layout->addLayout(server);

    m_apply->setObjectName(u"proxyApply"_s);
    // Return in either field already calls apply through returnPressed; without this, the button
    // could become a default button and run apply a second time.
    m_apply->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_apply);
    layout->addLayout(row);

    m_status->setObjectName(u"proxyStatus"_s);
    // Plain text keeps a reason taken from a hand-edited file from being read as markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    layout->addStretch();

    // idToggled fires both for the button turning off and for the one turning on; reacting only to
    // "on" runs updateFields once per change.
    connect(m_kinds, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            updateFields();
    });
    connect(m_apply, &QPushButton::clicked, this, &ProxySettingsPage::apply);
    connect(m_host, &QLineEdit::returnPressed, this, &ProxySettingsPage::apply);
    connect(m_port, &QLineEdit::returnPressed, this, &ProxySettingsPage::apply);

    const QSettings settings(m_file, QSettings::IniFormat);
    showFields(net::readProxyFields(settings));
}

void ProxySettingsPage::showFields(const net::ProxyFields &fields)
{
    const Expected<net::ProxySetting> setting = net::proxySettingFrom(fields);
    if (setting) {
        showSetting(setting.value());
        return;
    }
    // A hand-written value that is no setting: shown as written, with the
    // reason; the program connects directly meanwhile.
    Kind kind = Kind::None;
    // The last kind name that matches case-insensitively wins; a type that matches no kind is
    // shown as None.
    for (const Kind known : {Kind::System, Kind::None, Kind::Http, Kind::Socks5}) {
        if (fields.type.compare(net::proxyKindName(known), Qt::CaseInsensitive) == 0)
            kind = known;
    }
    // setChecked emits nothing when this button is already checked, so updateFields is also called
    // directly below.
    m_kinds->button(int(kind))->setChecked(true);
    m_host->setText(fields.host);
    m_port->setText(fields.port);
    updateFields();
    m_status->setText(u"设置文件中的代理设置无效：%1。现在直接连接，不使用代理。"_s.arg(setting.error().reason));
}

void ProxySettingsPage::showSetting(const net::ProxySetting &setting)
{
    m_kinds->button(int(setting.kind))->setChecked(true);
    m_host->setText(setting.host);
    // A port of 0 leaves the field empty so that the placeholder shows.
    m_port->setText(setting.port ? QString::number(setting.port) : QString());
    updateFields();
}

void ProxySettingsPage::updateFields()
{
    // With no button checked, checkedId() is -1, which is neither HTTP nor SOCKS5, so both fields
    // are disabled.
    const bool server = needsServer(Kind(m_kinds->checkedId()));
    m_host->setEnabled(server);
    m_port->setEnabled(server);
}

Expected<net::ProxySetting> ProxySettingsPage::choice() const
{
    // The fields are rebuilt in the same shape as those read from the file, so the page and the
    // file are checked by the same rules.
    return net::proxySettingFrom({net::proxyKindName(Kind(m_kinds->checkedId())), m_host->text(), m_port->text()});
}

bool ProxySettingsPage::apply()
{
    const Expected<net::ProxySetting> setting = choice();
    if (!setting) {
        m_status->setText(setting.error().reason + u"。代理设置未改变。"_s);
        return false;
    }
    QSettings settings(m_file, QSettings::IniFormat);
    net::writeProxySetting(settings, setting.value());
    // sync() forces the write now, so status() below reports whether saving actually worked.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        m_status->setText(u"无法保存设置文件 "_s + QDir::toNativeSeparators(m_file) + u"，代理设置未改变。"_s);
        return false;
    }
    // The setting is applied only after it has been saved.
    net::applyProxySetting(setting.value());
    m_status->setText(u"代理设置已保存并生效。"_s);
    return true;
}
