/*
 * Keeps values in a hash and the changed keys in a list, in the order of marking.
 */
#include "propertystore.h"

QString MemoryPropertyStore::readProperty(const QString &key, const QString &defaultValue) const
{
    const auto it = m_values.constFind(key);
    return it == m_values.constEnd() ? defaultValue : it.value();
}

void MemoryPropertyStore::writeProperty(const QString &key, const QString &value, const QString &defaultValue)
{
    // Removing the key rather than storing the default makes a later read return the reader's own
    // default.
    if (value == defaultValue)
        m_values.remove(key);
    else
        m_values.insert(key, value);
}

void MemoryPropertyStore::markChanged(const QString &key)
{
    if (!m_changed.contains(key))
        m_changed.append(key);
}
