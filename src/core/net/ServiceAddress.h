#pragma once

#include <QString>

// Where a web service the program asks lives: the setting `key`, else the
// environment variable `variable` (so that tests and scripts can point it at
// another server), else `builtIn`.
QString serviceAddress(const QString& key, const char* variable, const char* builtIn);
