#pragma once

#include <QString>

// Where a web service is reached: the setting `setting` when it names an
// address, else the environment variable `variable`, else `fallback`.
QString serviceAddress(const QString& setting, const char* variable, const QString& fallback);
