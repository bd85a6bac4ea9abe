#pragma once

#include "gui/app/FileDialog.h"
#include "gui/app/PanelContext.h"
#include "gui/app/Services.h"
#include "gui/app/WindowState.h"

#include <QWidget>
#include <memory>
#include <vector>

class FlatCtlHelper;
class NavigationBar;
class WindowHelper;

// The main window: a navigation bar on the left, the title strip, fourteen
// panels on one rectangle and a status bar. Building it runs the five load
// steps; closing it ends the program.
//
// At start-up the window can show before its hidden panels have their
// controls (Build::AfterFirstPaint): they are filled right after its first
// paint, before any input reaches it.
class Form1 : public QWidget {
    Q_OBJECT
  public:
    static constexpr auto StartCaption = "Quelta Pro 1.0b";

    enum class Build { AtOnce, AfterFirstPaint };

    explicit Form1(Services services, Build build = Build::AtOnce, QWidget* parent = nullptr);
    ~Form1() override;

    PanelContext& context() { return context_; }
    NavigationBar& navigationBar() const { return *navigation_; }
    int flatCtlCount() const { return static_cast<int>(flatCtls_.size()); }
    const std::vector<std::unique_ptr<FlatCtlHelper>>& flatCtls() const { return flatCtls_; }

    // The navigation bar's item click: title first, then the matching row's switch.
    void itemClick(const QString& caption);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void buildControls();
    void fillHiddenPanels();
    void makebk();
    void makeNodes();
    void makeGroup();
    void makeFlatCtls();
    void attachWindowHelper();
    void createControllers();
    void switchPanel(const QString& panel, const QString& titleIcon);

    Services services_;
    FileDialogs dialogs_;
    WindowState state_;
    PanelContext context_;
    NavigationBar* navigation_ = nullptr;
    bool hiddenPanelsFilled_ = false;
    std::vector<std::unique_ptr<FlatCtlHelper>> flatCtls_;
    std::unique_ptr<WindowHelper> windowHelper_;
    std::vector<std::unique_ptr<QObject>> controllers_;
};
