#pragma once

#include "platform/GlobalShortcuts.h"

#include <QDBusObjectPath>
#include <QVariantMap>

#include <vector>

// Shortcuts through the desktop portal's GlobalShortcuts interface (KDE Plasma, recent GNOME),
// where no program may grab keys itself. The desktop has the last word: it may ask the user to
// confirm the keys, or let them choose others in its own settings.
class PortalGlobalShortcuts : public GlobalShortcuts
{
    Q_OBJECT

public:
    // Whether the session bus has a portal that offers global shortcuts.
    static bool available();

    explicit PortalGlobalShortcuts(const std::vector<ShortcutAction>& actions);

    // The keys are handed to the portal together, once the caller has bound all of them.
    QString bind(const QString& action, const QKeySequence& keys) override;
    QString check(const QKeySequence&) override { return {}; }
    bool releasesKeys() const override { return false; }

    // The portal's name for `keys`, as the shortcuts' own notation writes them: "CTRL+Pause".
    static QString trigger(const QKeySequence& keys);

private slots:
    void sessionCreated(uint response, const QVariantMap& results);
    void shortcutsBound(uint response, const QVariantMap& results);
    void activatedByPortal(const QDBusObjectPath& session, const QString& shortcut);

private:
    struct Shortcut
    {
        ShortcutAction action;
        QKeySequence keys;
    };

    void createSession();
    void bindAll();
    // Listens for the answer to the request that will be made with `token`, before it is made:
    // the answer may come before the call returns.
    QString expectResponse(const QString& token, const char* slot);
    QString nextToken();

    std::vector<Shortcut> shortcuts_; // all of them go to the portal, in this order
    QString session_;
    bool bindScheduled_ = false;
    int tokens_ = 0;
};
