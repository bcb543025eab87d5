#pragma once

#include "desktop/GlobalShortcuts.h"
#include "desktop/x11/X11Desktop.h"

#include <array>
#include <optional>

// Shortcuts as passive key grabs on the root window, one for each state of the lock keys
// (Caps, Num and Scroll Lock), which would otherwise make the shortcut dead while they are on.
class X11GlobalShortcuts : public GlobalShortcuts
{
    Q_OBJECT

public:
    explicit X11GlobalShortcuts(std::shared_ptr<X11Desktop> desktop);
    ~X11GlobalShortcuts() override;

    QString bind(SelectionAction action, const QKeySequence& keys) override;
    QString check(const QKeySequence& keys) override;

private:
    struct Grab
    {
        xcb_keycode_t key;
        std::uint16_t modifiers;
        bool operator==(const Grab&) const = default;
    };

    // The grab `keys` stand for, or why there is none.
    std::optional<Grab> grabOf(const QKeySequence& keys, QString& why) const;
    std::vector<std::uint16_t> lockCombinations() const;
    // Grabs every lock combination; on any refusal lets go of all of them and says why.
    QString grab(const Grab& grab, const QKeySequence& keys);
    void ungrab(const Grab& grab);
    void onEvent(const xcb_generic_event_t& event);

    std::shared_ptr<X11Desktop> desktop_;
    std::array<std::optional<Grab>, kSelectionActions.size()> grabs_;
};
