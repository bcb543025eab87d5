#pragma once

#include "desktop/ActionOutcome.h"
#include "desktop/ClipboardSnapshot.h"
#include "desktop/Resumable.h"
#include "desktop/SelectionAction.h"
#include "platform/DesktopInput.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Converts the selection of the focused application in place, one action at a time: waits for
// the shortcut's keys to go up, copies the selection (or the word before the caret), pastes
// the converted text over it, selects the result, and gives the clipboard back what it held.
// A terminal gets no keys: the converted selection goes on the clipboard. Nor does a program
// whose focus, as the accessibility bus tells, is on no text and that has nothing selected. Every
// wait is bounded, and a focus that moves stops the action before anything is pasted.
class SelectionConverter : public QObject
{
    Q_OBJECT

public:
    using Finished = std::function<void(const ActionOutcome&)>;

    explicit SelectionConverter(std::unique_ptr<DesktopInput> input, QObject* parent = nullptr);
    ~SelectionConverter() override;

    // Starts the action; `finished` is called once when it has ended: at once where it cannot
    // start, else from the event loop.
    void run(SelectionAction action, const std::string& scheme, Finished finished);
    bool busy() const { return static_cast<bool>(steps_); }

private:
    // What `co_await waitUntil(...)` gives: whether the condition came true within its patience.
    struct Wait
    {
        const bool& wasReady;
        bool await_ready() const noexcept { return false; }
        // poll() resumes the steps when the wait is over.
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        bool await_resume() const noexcept { return wasReady; }
    };

    // The action, from the shortcut's keys going up to the result selected in place.
    Resumable<ActionOutcome> act(SelectionAction action, std::string scheme,
                                 FocusedApplication target);
    ActionOutcome convertTerminalSelection(SelectionAction action, const std::string& scheme,
                                           const FocusedApplication& target, bool ownsPrimary);
    void offerForPaste(const QString& result, const FocusedApplication& target);
    bool focusMoved(const FocusedApplication& target) const;

    // Checks `ready` every few milliseconds from the event loop, until it holds or `patience`
    // has passed.
    Wait waitUntil(std::function<bool()> ready, std::chrono::milliseconds patience);
    // Ctrl+C, and a wait for the clipboard to change.
    Wait copied();
    void poll();
    void goOn();
    void finish(const ActionOutcome& outcome);
    void guardAgainstLateCopy(const ClipboardSnapshot& snapshot);
    void undoLateCopy();

    std::unique_ptr<DesktopInput> input_;
    Resumable<ActionOutcome> steps_;
    Finished finished_;
    std::optional<ClipboardSnapshot> snapshot_; // given back when the action ends
    FocusedApplication target_;
    // A copy key the target answers only after the action ended would leave its copy on the
    // clipboard: for a moment after such an action, the target's copy is undone.
    bool copyUnanswered_ = false;
    ClipboardSnapshot lateCopyGuard_;
    QTimer lateCopyPatience_;

    // Set from the event loop while the steps wait.
    bool clipboardChanged_ = false;
    bool changedSinceSnapshot_ = false;
    bool fetched_ = false;
    QElapsedTimer sinceFetch_;

    QTimer pollTimer_;
    QElapsedTimer waited_;
    std::function<bool()> ready_;
    std::chrono::milliseconds patience_{0};
    bool wasReady_ = false;
};
