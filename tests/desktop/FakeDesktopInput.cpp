#include "tests/desktop/FakeDesktopInput.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace {

const FocusedApplication kEditor{0x2600007, 0x2600001, QStringLiteral("gedit Gedit")};
const FocusedApplication kTerminal{0x3400002, 0x3400001, QStringLiteral("xterm XTerm")};
// Where the focus goes when the user clicks elsewhere.
const FocusedApplication kOtherWindow{0x4800004, 0x4800001, QStringLiteral("firefox Navigator")};

// The round trip of a fetch through the X server, and the toolkit's time to insert what came.
constexpr int kFetchDelayMs = 3;
constexpr int kInsertDelayMs = 5;
// A second request for another format follows the first as soon as the first answer is read.
constexpr int kSecondFetchDelayMs = 10;

} // namespace

FakeDesktopInput::FakeDesktopInput(const QString& field, bool backwards)
{
    const qsizetype open = field.indexOf(u'[');
    if (open >= 0) {
        const qsizetype close = field.indexOf(u']');
        text_ = field.first(open) + field.mid(open + 1, close - open - 1) + field.mid(close + 1);
        anchor_ = open;
        caret_ = close - 1;
        if (backwards)
            std::swap(anchor_, caret_);
        return;
    }
    const qsizetype bar = field.indexOf(u'|');
    text_ = field;
    if (bar >= 0)
        text_.remove(bar, 1);
    anchor_ = caret_ = bar >= 0 ? bar : text_.size();
}

void FakeDesktopInput::setKeys(Keys keys)
{
    keys_ = keys;
    heldPolls_ = keys == Keys::HeldAMoment ? 5 : 0;
}

void FakeDesktopInput::setEditableFocus(std::optional<bool> editable)
{
    editableFocus_ = editable;
    keysHarm_ = editable == false && !hasSelection();
}

void FakeDesktopInput::makeTerminal(const QString& selection)
{
    terminal_ = true;
    ownsPrimary_ = !selection.isEmpty();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (ownsPrimary_ && clipboard->supportsSelection())
        clipboard->setText(selection, QClipboard::Selection);
}

QString FakeDesktopInput::field() const
{
    if (!hasSelection())
        return text_.first(caret_) + u'|' + text_.mid(caret_);
    return text_.first(selectionStart()) + u'[' +
           text_.mid(selectionStart(), selectionEnd() - selectionStart()) + u']' +
           text_.mid(selectionEnd());
}

bool FakeDesktopInput::keysDown() const
{
    return (keys_ == Keys::HeldUntilReleased && !released_) || heldPolls_ > 0;
}

bool FakeDesktopInput::reaches(const QString& key)
{
    // With Ctrl or Shift of the shortcut still down, Ctrl+C arrives as Ctrl+Shift+C.
    if (keysDown())
        misdirected_ << key + QStringLiteral(" while the shortcut's keys were down");
    if (terminal_) {
        misdirected_ << key + QStringLiteral(" to a terminal");
        return false;
    }
    if (keysHarm_) {
        misdirected_ << key + QStringLiteral(" to a program with no text field");
        return false;
    }
    if (focusMoved_) {
        misdirected_ << key + QStringLiteral(" to the window that took the focus");
        return false;
    }
    return !keysDown();
}

std::optional<FocusedApplication> FakeDesktopInput::focused()
{
    if (focus_ == Focus::None)
        return std::nullopt;
    if (focusMoved_)
        return kOtherWindow;
    return terminal_ ? kTerminal : kEditor;
}

bool FakeDesktopInput::keysHeld()
{
    if (keys_ == Keys::HeldUntilReleased)
        return !released_;
    if (heldPolls_ > 0) {
        --heldPolls_;
        return true;
    }
    return false;
}

void FakeDesktopInput::copy()
{
    if (!reaches(QStringLiteral("Ctrl+C")))
        return;
    // Qt and GTK leave the clipboard alone when nothing is selected.
    if (hasSelection()) {
        QGuiApplication::clipboard()->setText(
            text_.mid(selectionStart(), selectionEnd() - selectionStart()), QClipboard::Clipboard);
    }
    if (focus_ == Focus::MovesOnCopy)
        focusMoved_ = true;
}

void FakeDesktopInput::removeSelection()
{
    text_.remove(selectionStart(), selectionEnd() - selectionStart());
    anchor_ = caret_ = selectionStart();
}

void FakeDesktopInput::deleteSelection()
{
    if (!reaches(QStringLiteral("BackSpace")))
        return;
    if (hasSelection()) {
        removeSelection();
        return;
    }
    // BackSpace with nothing selected takes the character before the caret.
    const qsizetype before = stepsBack(caret_, 1);
    text_.remove(before, caret_ - before);
    anchor_ = caret_ = before;
}

void FakeDesktopInput::paste()
{
    if (!reaches(QStringLiteral("Ctrl+V")))
        return;
    if (focus_ == Focus::MovesOnPaste)
        focusMoved_ = true;
    if (paste_ == Paste::NeverFetches)
        return;
    QTimer::singleShot(kFetchDelayMs, this, [this] {
        fetch();
        if (paste_ != Paste::FetchesTwice) {
            QTimer::singleShot(kInsertDelayMs, this, &FakeDesktopInput::insertFetched);
            return;
        }
        QTimer::singleShot(kSecondFetchDelayMs, this, [this] {
            fetch();
            QTimer::singleShot(kInsertDelayMs, this, &FakeDesktopInput::insertFetched);
        });
    });
}

void FakeDesktopInput::fetch()
{
    fetchedText_ = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (fetched_)
        fetched_();
}

void FakeDesktopInput::insertFetched()
{
    if (paste_ != Paste::BesideSelection && hasSelection())
        removeSelection();
    text_.insert(caret_, fetchedText_);
    caret_ += fetchedText_.size();
    anchor_ = caret_;
}

void FakeDesktopInput::selectWordBefore()
{
    if (!reaches(QStringLiteral("Ctrl+Shift+Left")))
        return;
    qsizetype start = caret_;
    while (start > 0 && !text_[start - 1].isLetterOrNumber())
        --start;
    while (start > 0 && text_[start - 1].isLetterOrNumber())
        --start;
    caret_ = start;
}

qsizetype FakeDesktopInput::stepsBack(qsizetype from, std::size_t steps) const
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text_);
    finder.setPosition(from);
    for (std::size_t i = 0; i < steps && finder.position() > 0; ++i)
        finder.toPreviousBoundary();
    return finder.position();
}

qsizetype FakeDesktopInput::stepsForward(qsizetype from, std::size_t steps) const
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text_);
    finder.setPosition(from);
    for (std::size_t i = 0; i < steps && finder.position() < text_.size(); ++i)
        finder.toNextBoundary();
    return finder.position();
}

void FakeDesktopInput::selectBack(std::size_t characters)
{
    if (reaches(QStringLiteral("Shift+Left %1 times").arg(characters)))
        caret_ = stepsBack(caret_, characters);
}

void FakeDesktopInput::selectForward(std::size_t characters)
{
    if (reaches(QStringLiteral("Shift+Right %1 times").arg(characters)))
        caret_ = stepsForward(caret_, characters);
}

void FakeDesktopInput::selectToStart()
{
    if (reaches(QStringLiteral("Ctrl+Shift+Home")))
        caret_ = 0;
}

void FakeDesktopInput::moveRight()
{
    if (!reaches(QStringLiteral("Right")))
        return;
    // Right over a selection puts the caret at its end, as every toolkit does.
    caret_ = hasSelection() ? selectionEnd() : stepsForward(caret_, 1);
    anchor_ = caret_;
}

FocusedProgram FakeDesktopInput::program(const FocusedApplication& application)
{
    if (!application.sameWindow(terminal_ ? kTerminal : kEditor))
        return {};
    // A field offers its selection as the primary selection, as Qt's and GTK's do.
    return {.isTerminal = terminal_,
            .hasEditableFocus = terminal_ ? std::nullopt : editableFocus_,
            .ownsPrimary = terminal_ ? ownsPrimary_ : hasSelection()};
}

void FakeDesktopInput::watchFetches(const FocusedApplication& application,
                                    std::function<void()> fetched)
{
    // The fetches of the window that had the focus: the one that took the Ctrl+V.
    if (application.sameWindow(terminal_ ? kTerminal : kEditor))
        fetched_ = std::move(fetched);
}
