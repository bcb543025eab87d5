#pragma once

#include "platform/DesktopInput.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>

// Another program's text field as the converter reaches it: it answers each key as a Qt or GTK
// field does, takes its paste from our clipboard a moment after Ctrl+V, and can be told to
// behave as the awkward programs do. Fields are written with their selection in [ ], or their
// bare caret as |: "до [мир] после".
class FakeDesktopInput : public QObject, public DesktopInput
{
public:
    enum class Paste
    {
        OverSelection,   // fetches, then replaces the selection with the text (Qt, GTK)
        BesideSelection, // inserts at the caret and keeps the selected text (Tk on X11)
        FetchesTwice,    // asks again, for another format, before it inserts
        NeverFetches,    // takes Ctrl+V and does nothing with it
    };
    enum class Keys
    {
        Up,
        HeldAMoment,       // the user lets go of the shortcut a few polls later
        HeldUntilReleased, // only releaseHeldKeys lets them go
    };
    enum class Focus
    {
        Stays,
        None,         // no window has the focus
        MovesOnCopy,  // the user clicks another window just after Ctrl+C
        MovesOnPaste, // ... just after Ctrl+V
    };

    // `backwards`: the caret at the selection's start, as after Shift+Left.
    explicit FakeDesktopInput(const QString& field, bool backwards = false);

    void setPaste(Paste paste) { paste_ = paste; }
    void setKeys(Keys keys);
    void setFocus(Focus focus) { focus_ = focus; }
    // A terminal window holding `selection` as the primary selection (none when empty).
    void makeTerminal(const QString& selection);
    // What the accessibility bus says of the field: false for a program with no text field in
    // focus, which a key may harm unless it has a selection.
    void setEditableFocus(std::optional<bool> editable);

    // The field as it is now, in the notation of the constructor, whichever way it was selected.
    QString field() const;
    // Keys that went where they do harm: while the shortcut was down, to a terminal, to a
    // program with no text field and no selection, or to the window that took the focus.
    const QStringList& misdirected() const { return misdirected_; }

    std::optional<FocusedApplication> focused() override;
    bool keysHeld() override;
    void releaseHeldKeys() override { released_ = true; }
    void copy() override;
    void deleteSelection() override;
    void paste() override;
    void selectWordBefore() override;
    void selectBack(std::size_t characters) override;
    void selectForward(std::size_t characters) override;
    void selectToStart() override;
    void moveRight() override;
    FocusedProgram program(const FocusedApplication& application) override;
    bool ownsClipboard(const FocusedApplication&) override { return false; }
    void watchFetches(const FocusedApplication& application,
                      std::function<void()> fetched) override;
    void stopWatching() override { fetched_ = nullptr; }
    void flushClipboard() override {}

private:
    // Whether the key reaches this field; notes it when it should not have been sent.
    bool reaches(const QString& key);
    bool keysDown() const;
    bool hasSelection() const { return anchor_ != caret_; }
    qsizetype selectionStart() const { return std::min(anchor_, caret_); }
    qsizetype selectionEnd() const { return std::max(anchor_, caret_); }
    void removeSelection();
    // A caret step goes over a letter and its combining marks at once, as in every toolkit.
    qsizetype stepsBack(qsizetype from, std::size_t steps) const;
    qsizetype stepsForward(qsizetype from, std::size_t steps) const;
    void fetch();
    void insertFetched();

    QString text_;
    qsizetype anchor_ = 0;
    qsizetype caret_ = 0;

    Paste paste_ = Paste::OverSelection;
    Keys keys_ = Keys::Up;
    int heldPolls_ = 0;
    bool released_ = false;
    Focus focus_ = Focus::Stays;
    bool focusMoved_ = false;
    bool terminal_ = false;
    bool ownsPrimary_ = false;
    std::optional<bool> editableFocus_;
    bool keysHarm_ = false; // no text field, and nothing selected when the action started

    std::function<void()> fetched_;
    QString fetchedText_;
    QStringList misdirected_;
};
