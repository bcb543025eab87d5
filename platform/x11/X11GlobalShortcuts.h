#pragma once

#include "platform/GlobalShortcuts.h"
#include "platform/x11/X11Desktop.h"

#include <optional>
#include <vector>

// Shortcuts as passive key grabs on the root window, one for each state of the lock keys
// (Caps, Num and Scroll Lock), which would otherwise make the shortcut dead while they are on.
class X11GlobalShortcuts : public GlobalShortcuts
{
    Q_OBJECT

public:
    X11GlobalShortcuts(std::shared_ptr<X11Desktop> desktop,
                       const std::vector<ShortcutAction>& actions);
    ~X11GlobalShortcuts() override;

    QString bind(const QString& action, const QKeySequence& keys) override;
    QString check(const QKeySequence& keys) override;

private:
    struct Grab
    {
        xcb_keycode_t key;
        std::uint16_t modifiers;
        bool operator==(const Grab&) const = default;
    };
    struct Held
    {
        QString action;
        std::optional<Grab> grab;
    };

    // The grab `keys` stand for, or why there is none.
    std::optional<Grab> grabOf(const QKeySequence& keys, QString& why) const;
    std::vector<std::uint16_t> lockCombinations() const;
    // Grabs every lock combination; on any refusal lets go of all of them and says why.
    QString grab(const Grab& grab, const QKeySequence& keys);
    void ungrab(const Grab& grab);
    bool isHeld(const Grab& grab) const;
    void onEvent(const xcb_generic_event_t& event);

    std::shared_ptr<X11Desktop> desktop_;
    std::vector<Held> grabs_; // in the actions' order: the first of the same keys runs
};
