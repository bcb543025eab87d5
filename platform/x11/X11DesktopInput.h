#pragma once

#include "platform/AccessibleFocus.h"
#include "platform/DesktopInput.h"
#include "platform/x11/X11Desktop.h"

#include <QAbstractNativeEventFilter>

// The focused application found through the EWMH active window (the X input focus where no
// window manager keeps one), keys sent through XTEST, and our clipboard's requests seen on
// Qt's own connection, which serves them. The program behind a window is known by its process
// (when it runs on this machine) and its class, and by the accessibility bus where one runs.
class X11DesktopInput : public DesktopInput, private QAbstractNativeEventFilter
{
public:
    X11DesktopInput(std::shared_ptr<X11Desktop> desktop,
                    std::unique_ptr<AccessibleFocus> accessibleFocus);
    ~X11DesktopInput() override;

    std::optional<FocusedApplication> focused() override;
    bool keysHeld() override;
    void releaseHeldKeys() override;
    void copy() override;
    void deleteSelection() override;
    void paste() override;
    void selectWordBefore() override;
    void selectBack(std::size_t characters) override;
    void selectForward(std::size_t characters) override;
    void selectToStart() override;
    void moveRight() override;
    FocusedProgram program(const FocusedApplication& application) override;
    bool ownsClipboard(const FocusedApplication& application) override;
    void watchFetches(const FocusedApplication& application,
                      std::function<void()> fetched) override;
    void stopWatching() override;
    void flushClipboard() override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool ownsSelection(xcb_atom_t selection, const FocusedApplication& application);
    xcb_window_t activeWindow();
    xcb_window_t inputFocus();
    xcb_window_t topLevelOf(xcb_window_t window, QString& windowClass);
    QString windowClassOf(xcb_window_t window);
    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type);
    std::optional<std::int64_t> localProcessOf(xcb_window_t window);
    bool ownsPrimarySelection(const FocusedApplication& application);

    std::shared_ptr<X11Desktop> desktop_;
    std::unique_ptr<AccessibleFocus> accessibleFocus_;
    xcb_atom_t clipboard_;
    xcb_atom_t targets_;
    xcb_atom_t activeWindow_;
    xcb_atom_t windowProcess_;
    std::uint32_t watchedClient_ = 0;
    std::function<void()> fetched_;
};
