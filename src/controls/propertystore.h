#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The store in which a host keeps the properties of the controls it places,
// and from which it restores them. A control reads its values when restored,
// writes them when the host saves, and tells the store when one changes.
class PropertyStore
{
public:
    virtual ~PropertyStore() = default;

    // The stored value of `key`, or `defaultValue` when nothing is stored.
    virtual QString readProperty(const QString &key, const QString &defaultValue) const = 0;
    // Stores `value` under `key`. A value equal to `defaultValue` is not
    // stored: reading it back gives the default of the reader.
    virtual void writeProperty(const QString &key, const QString &value, const QString &defaultValue) = 0;
    // Tells the host that the property `key` changed and needs saving.
    virtual void markChanged(const QString &key) = 0;
};

// A store in memory, for hosts that keep their settings themselves, and for
// tests.
class MemoryPropertyStore : public PropertyStore
{
public:
    QString readProperty(const QString &key, const QString &defaultValue) const override;
    void writeProperty(const QString &key, const QString &value, const QString &defaultValue) override;
    void markChanged(const QString &key) override;

    bool contains(const QString &key) const { return m_values.contains(key); }
    // The keys marked as changed, in the order of marking, each once.
    const QStringList &changedKeys() const { return m_changed; }
    void clearChanged() { m_changed.clear(); }

private:
    QHash<QString, QString> m_values;
    QStringList m_changed;
};
