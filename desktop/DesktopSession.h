#pragma once

#include "desktop/ActionRunner.h"
#include "desktop/InstanceChannel.h"
#include "desktop/Settings.h"
#include "platform/GlobalShortcuts.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;
class QSystemTrayIcon;
class QWidget;

// Everything the program does beyond its window: the system-wide shortcuts and the actions
// they run, the tray icon and its menu, the settings, and the answers to later starts of the
// program on the same display.
class DesktopSession : public QObject
{
    Q_OBJECT

public:
    // `window` is the program's window, shown or not; `background` says it started hidden.
    DesktopSession(QWidget* window, DesktopSettings settings, bool background);
    // The same with the shortcuts of the caller's choosing, in place of the platform's.
    DesktopSession(QWidget* window, DesktopSettings settings, bool background,
                   std::unique_ptr<GlobalShortcuts> shortcuts);
    ~DesktopSession() override;

    // Starts answering later starts; returns why not (another instance runs, or another user
    // holds the socket's name), or empty.
    QString listen();

    void showWindow();
    // While the dialog is open our shortcuts are let go, and no action runs: its keys would
    // land in the dialog's fields.
    void openSettings();
    // Runs the action on the focused application; `finished` hears how it ended.
    void runAction(SelectionAction action, const QString& scheme, ActionRunner::Finished finished);

private:
    void bindShortcuts(const QString& context);
    // Unbinds every shortcut where that gives the keys back; says whether it did.
    bool releaseShortcuts();
    void createTray();
    void applySettings(const DesktopSettings& settings);
    void answer(const QString& request, const InstanceServer::Answer& reply);
    void tell(const QString& message);
    // Runs the action as a shortcut or the tray asked for it: with the chosen scheme, its
    // message told.
    void runAsked(SelectionAction action);
    bool keepRunningWhenClosed() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QWidget> window_;
    DesktopSettings settings_;
    bool background_;
    std::unique_ptr<GlobalShortcuts> shortcuts_;
    ActionRunner runner_;
    std::unique_ptr<InstanceServer> server_;
    std::unique_ptr<QMenu> trayMenu_;
    QSystemTrayIcon* tray_ = nullptr;
    bool settingsOpen_ = false;
};
