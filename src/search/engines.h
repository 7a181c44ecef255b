#pragma once

#include <QString>

// The four engines and their site addresses.
inline constexpr int kEngineCount = 4;

// "http://" + the engine's host name, without a trailing slash.
QString siteAddress(int engine);

// The first engine whose site address occurs in `link`; 0 when none does.
int GetEngineIndex(const QString &link);
