#pragma once

#include <QString>
#include <stdexcept>

// What a component throws when an operation fails: the reason in plain words,
// fit to be shown to the user as it is.
class ComponentError : public std::runtime_error {
  public:
    explicit ComponentError(const QString& reason)
        : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString& reason() const { return reason_; }

  private:
    QString reason_;
};
