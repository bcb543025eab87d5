#include "desktop/DesktopSession.h"

#include "desktop/Autostart.h"
#include "desktop/SettingsDialog.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <cstdio>

using namespace std::chrono_literals;

namespace {

// A menu that has just closed may still hold the focus: let it go back to the application
// the user was in before the action looks for it.
constexpr auto kAfterMenu = 300ms;

void warn(const QString& message)
{
    std::fprintf(stderr, "viralon: %s\n", qPrintable(message));
}

// An action as the platform's shortcuts know it: by the name --convert-selection takes.
QString shortcutId(SelectionAction action)
{
    const std::string_view name = actionName(action);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

std::vector<ShortcutAction> shortcutActions()
{
    std::vector<ShortcutAction> actions;
    for (const SelectionAction action : kSelectionActions)
        actions.push_back({shortcutId(action), actionTitle(action)});
    return actions;
}

} // namespace

DesktopSession::DesktopSession(QWidget* window, DesktopSettings settings, bool background)
    : DesktopSession(window, std::move(settings), background,
                     Platform::current().globalShortcuts(shortcutActions()))
{
}

DesktopSession::DesktopSession(QWidget* window, DesktopSettings settings, bool background,
                               std::unique_ptr<GlobalShortcuts> shortcuts)
    : window_(window), settings_(std::move(settings)), background_(background),
      shortcuts_(std::move(shortcuts))
{
    connect(shortcuts_.get(), &GlobalShortcuts::activated, this,
            [this](const QString& id) { runAsked(*actionNamed(id.toStdString())); });
    bindShortcuts(QString());
    createTray();
    window_->installEventFilter(this);
    QApplication::setQuitOnLastWindowClosed(!keepRunningWhenClosed());
}

DesktopSession::~DesktopSession()
{
    if (window_)
        window_->removeEventFilter(this);
}

QString DesktopSession::listen()
{
    server_ = std::make_unique<InstanceServer>(
        [this](const QString& request, InstanceServer::Answer reply) { answer(request, reply); });
    return server_->listen();
}

void DesktopSession::bindShortcuts(const QString& context)
{
    if (const QString reason = shortcuts_->unavailableReason(); !reason.isEmpty()) {
        warn(reason);
        return;
    }
    for (const SelectionAction action : kSelectionActions) {
        const QString refused = shortcuts_->bind(shortcutId(action), settings_.shortcut(action));
        if (!refused.isEmpty())
            tell(context + actionTitle(action) + QStringLiteral(": ") + refused);
    }
}

// Where they can be let go, the keys reach the dialog's fields, which can then take them.
// Elsewhere they still come to us, and runAction() turns them down.
bool DesktopSession::releaseShortcuts()
{
    if (!shortcuts_->unavailableReason().isEmpty() || !shortcuts_->releasesKeys())
        return false;
    for (const SelectionAction action : kSelectionActions)
        shortcuts_->bind(shortcutId(action), QKeySequence());
    return true;
}

void DesktopSession::createTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    trayMenu_ = std::make_unique<QMenu>();
    trayMenu_->addAction(QStringLiteral("Show the window"), this, &DesktopSession::showWindow);
    trayMenu_->addSeparator();
    for (const SelectionAction action : kSelectionActions) {
        trayMenu_->addAction(actionTitle(action), this, [this, action] {
            QTimer::singleShot(kAfterMenu, this, [this, action] { runAsked(action); });
        });
    }
    trayMenu_->addSeparator();
    trayMenu_->addAction(QStringLiteral("Settings…"), this, &DesktopSession::openSettings);
    trayMenu_->addAction(QStringLiteral("Quit"), qApp, &QCoreApplication::quit);
    tray_ = new QSystemTrayIcon(window_->windowIcon(), this);
    tray_->setToolTip(QStringLiteral("Viralon"));
    tray_->setContextMenu(trayMenu_.get());
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    showWindow();
            });
    tray_->show();
}

void DesktopSession::showWindow()
{
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void DesktopSession::openSettings()
{
    if (settingsOpen_)
        return;
    settingsOpen_ = true;
    const bool released = releaseShortcuts();
    SettingsDialog dialog(
        settings_,
        // Where no key can be grabbed, the note under the shortcuts says so once, not each row.
        [this](SelectionAction, const QKeySequence& keys) {
            return shortcuts_->unavailableReason().isEmpty() ? shortcuts_->check(keys) : QString();
        },
        shortcuts_->unavailableReason(), window_->isVisible() ? window_.data() : nullptr);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    settingsOpen_ = false;
    if (accepted)
        applySettings(dialog.settings());
    else if (released)
        bindShortcuts(QStringLiteral("shortcut for "));
}

void DesktopSession::applySettings(const DesktopSettings& settings)
{
    const bool autostartChanged = settings.startAtLogin != settings_.startAtLogin;
    settings_ = settings;
    bindShortcuts(QStringLiteral("shortcut for "));
    QApplication::setQuitOnLastWindowClosed(!keepRunningWhenClosed());
    if (const QString failed = saveSettings(settings_); !failed.isEmpty())
        tell(failed);
    if (autostartChanged) {
        const QString failed =
            Autostart::setEnabled(settings_.startAtLogin, QCoreApplication::applicationFilePath());
        if (!failed.isEmpty())
            tell(failed);
    }
}

void DesktopSession::runAction(SelectionAction action, const QString& scheme,
                               ActionRunner::Finished finished)
{
    if (settingsOpen_) {
        finished({false, QStringLiteral("the settings are open: close them to run an action")});
        return;
    }
    runner_.run(action, scheme.toStdString(), std::move(finished));
}

void DesktopSession::runAsked(SelectionAction action)
{
    runAction(action, settings_.scheme, [this](const ActionOutcome& outcome) {
        if (!outcome.message.isEmpty())
            tell(outcome.message);
    });
}

// "ping", "show", or "convert ACTION [SCHEME]".
void DesktopSession::answer(const QString& request, const InstanceServer::Answer& reply)
{
    const QStringList words = request.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words == QStringList{QStringLiteral("ping")}) {
        reply(encodeAnswer({true, {}}));
        return;
    }
    if (words == QStringList{QStringLiteral("show")}) {
        showWindow();
        reply(encodeAnswer({true, {}}));
        return;
    }
    if (words.size() < 2 || words.size() > 3 || words[0] != QLatin1String("convert")) {
        reply(encodeAnswer({false, QStringLiteral("the running Viralon does not understand that "
                                                  "request")}));
        return;
    }
    const std::optional<SelectionAction> action = actionNamed(words[1].toStdString());
    if (!action) {
        reply(encodeAnswer({false, QStringLiteral("unknown action '%1'").arg(words[1])}));
        return;
    }
    // A scheme named in the request is checked as the command line checks it; only the one
    // from the settings may fall back to the default.
    if (words.size() == 3) {
        if (const std::string refused = namedSchemeRefusal(*action, words[2].toStdString());
            !refused.empty()) {
            reply(encodeAnswer({false, QString::fromStdString(refused)}));
            return;
        }
    }
    const QString scheme = words.size() == 3 ? words[2] : settings_.scheme;
    runAction(*action, scheme,
              [reply](const ActionOutcome& outcome) { reply(encodeAnswer(outcome)); });
}

// Says it briefly: in the tray's bubble where there is a tray, else on standard error.
void DesktopSession::tell(const QString& message)
{
    if (tray_ != nullptr && QSystemTrayIcon::supportsMessages())
        tray_->showMessage(QStringLiteral("Viralon"), message, QSystemTrayIcon::Information, 4000);
    warn(message);
}

bool DesktopSession::keepRunningWhenClosed() const
{
    return background_ || settings_.keepRunningWhenClosed;
}

bool DesktopSession::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Close && keepRunningWhenClosed()) {
        window_->hide();
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
