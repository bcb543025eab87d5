#pragma once

#include "desktop/ActionOutcome.h"
#include "desktop/ClipboardSnapshot.h"
#include "desktop/DesktopInput.h"
#include "desktop/SelectionAction.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// Converts the selection of the focused application in place, one action at a time: waits for
// the shortcut's keys to go up, copies the selection (or the word before the caret), pastes
// the converted text over it, selects the result, and gives the clipboard back what it held.
// A terminal gets no keys: the converted selection goes on the clipboard. Every wait is
// bounded, and a focus that moves stops the action before anything is pasted.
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
    bool busy() const { return running_; }

private:
    using Step = void (SelectionConverter::*)();
    using Check = bool (SelectionConverter::*)() const;

    // Runs `next` once `ready` holds, or `late` once `patience` has passed.
    void waitFor(Check ready, std::chrono::milliseconds patience, Step next, Step late);
    void poll();

    void afterKeysUp();
    void releaseKeysAndGoOn();
    void copySelection();
    void copyWordBefore();
    void convertCopied();
    void pasteResult();
    void selectResult();
    void narrowToResult();
    void leaveUnselected();
    void notFetched();
    void nothingToConvert();
    void convertTerminalSelection();

    bool keysUp() const;
    bool clipboardChanged() const { return clipboardChanged_; }
    // The program has fetched the text and asked for nothing more for a moment: a program
    // that does not like the first format it asked for asks again for another.
    bool fetchesSettled() const;
    bool focusMoved() const;

    void finish(bool done, const QString& message, bool restoreClipboard = true);

    std::unique_ptr<DesktopInput> input_;
    bool running_ = false;
    SelectionAction action_ = SelectionAction::FixLayout;
    std::string scheme_;
    Finished finished_;
    FocusedApplication target_;
    ClipboardSnapshot snapshot_;
    bool snapshotTaken_ = false;
    bool changedSinceSnapshot_ = false;
    bool selectedByUs_ = false; // the word before the caret, for want of a selection
    QString result_;
    bool clipboardChanged_ = false;
    bool fetched_ = false;
    QElapsedTimer sinceFetch_;

    QTimer pollTimer_;
    QElapsedTimer waited_;
    Check ready_ = nullptr;
    std::chrono::milliseconds patience_{0};
    Step next_ = nullptr;
    Step late_ = nullptr;
};
