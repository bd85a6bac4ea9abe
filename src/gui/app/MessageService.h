#pragma once

#include <QString>

enum class MessageIcon { None, Information, Warning, Error };

// Modal message boxes with one OK button. Real on QMessageBox; tests record them.
class MessageService {
  public:
    virtual ~MessageService() = default;
    virtual void show(const QString& title, const QString& text, MessageIcon icon) = 0;
};

class QtMessageService : public MessageService {
  public:
    void show(const QString& title, const QString& text, MessageIcon icon) override;
};
