#include "desktop/SelectionConverter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBoundaryFinder>

using namespace std::chrono_literals;

namespace {

// Long enough for a busy program to answer, short enough to feel instant when it has nothing
// to give.
constexpr auto kKeysUpPatience = 400ms;
constexpr auto kCopyPatience = 300ms;
constexpr auto kFetchPatience = 2000ms;
constexpr auto kPollInterval = 2ms;
constexpr auto kFetchQuiet = 40ms;
// A program may spend time on each caret step in proportion to its text (Qt's line edit
// offers every new selection as the primary selection): a long result is selected from the
// start of the text instead, in a few keys.
constexpr std::size_t kFewSteps = 200;

// Keys meant for the result would reach the window the user went to.
const QString kNotSelected =
    QStringLiteral("converted; the focus moved before the result could be selected");

// Characters as a caret steps over them: a letter with its combining marks is one step.
std::size_t caretSteps(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    std::size_t steps = 0;
    while (finder.toNextBoundary() != -1)
        ++steps;
    return steps;
}

// The converted text, marked so that clipboard managers keep no entry of a text that is on
// the clipboard only for the moment of a paste.
QMimeData* transientText(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    // GTK asks for this first; without it, it asks again for another format, later.
    data->setData(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    return data;
}

} // namespace

SelectionConverter::SelectionConverter(std::unique_ptr<DesktopInput> input, QObject* parent)
    : QObject(parent), input_(std::move(input))
{
    pollTimer_.setInterval(kPollInterval);
    connect(&pollTimer_, &QTimer::timeout, this, &SelectionConverter::poll);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        clipboardChanged_ = true;
        changedSinceSnapshot_ = true;
    });
}

SelectionConverter::~SelectionConverter()
{
    if (running_)
        finish(false, QStringLiteral("Viralon is closing"));
}

void SelectionConverter::run(SelectionAction action, const std::string& scheme, Finished finished)
{
    if (running_) {
        finished({false, QStringLiteral("another conversion is still running")});
        return;
    }
    const std::optional<FocusedApplication> target = input_->focused();
    if (!target) {
        finished({false, QStringLiteral("no window has the keyboard focus")});
        return;
    }
    running_ = true;
    action_ = action;
    scheme_ = scheme;
    finished_ = std::move(finished);
    target_ = *target;
    snapshotTaken_ = false;
    selectedByUs_ = false;
    waitFor(&SelectionConverter::keysUp, kKeysUpPatience, &SelectionConverter::afterKeysUp,
            &SelectionConverter::releaseKeysAndGoOn);
}

void SelectionConverter::waitFor(Check ready, std::chrono::milliseconds patience, Step next,
                                 Step late)
{
    ready_ = ready;
    patience_ = patience;
    next_ = next;
    late_ = late;
    waited_.start();
    pollTimer_.start();
}

void SelectionConverter::poll()
{
    if (!running_) {
        pollTimer_.stop();
        return;
    }
    const bool ready = (this->*ready_)();
    if (!ready && waited_.elapsed() < patience_.count())
        return;
    pollTimer_.stop();
    (this->*(ready ? next_ : late_))();
}

bool SelectionConverter::keysUp() const
{
    return !input_->keysHeld();
}

bool SelectionConverter::fetchesSettled() const
{
    return fetched_ && sinceFetch_.elapsed() >= kFetchQuiet.count();
}

bool SelectionConverter::focusMoved() const
{
    const std::optional<FocusedApplication> now = input_->focused();
    return !now || !now->sameWindow(target_);
}

// The Shift or Ctrl of the shortcut, still held, would turn the keys we send into others.
void SelectionConverter::releaseKeysAndGoOn()
{
    input_->releaseHeldKeys();
    afterKeysUp();
}

void SelectionConverter::afterKeysUp()
{
    if (target_.isTerminal) {
        convertTerminalSelection();
        return;
    }
    snapshot_ = ClipboardSnapshot::take();
    snapshotTaken_ = true;
    changedSinceSnapshot_ = false;
    copySelection();
}

void SelectionConverter::copySelection()
{
    clipboardChanged_ = false;
    input_->copy();
    waitFor(&SelectionConverter::clipboardChanged, kCopyPatience,
            &SelectionConverter::convertCopied, &SelectionConverter::copyWordBefore);
}

// Nothing was selected: take the word before the caret, as Ctrl+Shift+Left selects it.
void SelectionConverter::copyWordBefore()
{
    if (focusMoved()) {
        finish(false, QStringLiteral("the focus moved away; nothing was changed"));
        return;
    }
    clipboardChanged_ = false;
    input_->selectWordBefore();
    selectedByUs_ = true;
    input_->copy();
    waitFor(&SelectionConverter::clipboardChanged, kCopyPatience,
            &SelectionConverter::convertCopied, &SelectionConverter::nothingToConvert);
}

void SelectionConverter::nothingToConvert()
{
    finish(false, QStringLiteral("nothing to convert: no text is selected and there is no word "
                                 "before the cursor"));
}

void SelectionConverter::convertCopied()
{
    const QString copied = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (copied.isEmpty()) {
        finish(false, QStringLiteral("nothing to convert: the selection holds no text"));
        return;
    }
    result_ = convertText(action_, copied, scheme_);
    if (result_ == copied) {
        // A word we selected ourselves is let go, or the next key typed would replace it.
        if (selectedByUs_ && !focusMoved())
            input_->moveRight();
        finish(true, QStringLiteral("nothing in the selection needed converting"));
        return;
    }
    pasteResult();
}

void SelectionConverter::pasteResult()
{
    if (focusMoved()) {
        finish(false, QStringLiteral("the focus moved away; nothing was pasted"));
        return;
    }
    fetched_ = false;
    QGuiApplication::clipboard()->setMimeData(transientText(result_), QClipboard::Clipboard);
    input_->watchFetches(target_, [this] {
        fetched_ = true;
        sinceFetch_.start();
    });
    // Some toolkits' paste inserts beside the selection (Tk's on X11): delete it first.
    input_->deleteSelection();
    input_->paste();
    waitFor(&SelectionConverter::fetchesSettled, kFetchPatience, &SelectionConverter::selectResult,
            &SelectionConverter::notFetched);
}

void SelectionConverter::selectResult()
{
    input_->stopWatching();
    if (focusMoved()) {
        finish(true, kNotSelected);
        return;
    }
    // The paste is in once the program has its text; it handles the keys that follow after it.
    input_->flushClipboard();
    const std::size_t steps = caretSteps(result_);
    if (steps <= kFewSteps) {
        input_->selectBack(steps);
        finish(true, {});
        return;
    }
    // Select from the end of the result to the start of the text, and see what precedes it.
    clipboardChanged_ = false;
    input_->selectToStart();
    input_->copy();
    waitFor(&SelectionConverter::clipboardChanged, kCopyPatience,
            &SelectionConverter::narrowToResult, &SelectionConverter::leaveUnselected);
}

void SelectionConverter::narrowToResult()
{
    if (focusMoved()) {
        finish(true, kNotSelected);
        return;
    }
    const QString selected = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (!selected.endsWith(result_)) {
        leaveUnselected();
        return;
    }
    const std::size_t before = caretSteps(selected.first(selected.size() - result_.size()));
    if (before > kFewSteps) {
        leaveUnselected();
        return;
    }
    input_->selectForward(before);
    finish(true, {});
}

// The result is in place, but selecting it would take too long: the caret goes after it.
void SelectionConverter::leaveUnselected()
{
    if (focusMoved()) {
        finish(true, kNotSelected);
        return;
    }
    input_->moveRight();
    finish(true, QStringLiteral("converted; the result is too long to select"));
}

// The program took the keys but not the text: the converted text stays on the clipboard, for
// the user to paste, rather than be lost.
void SelectionConverter::notFetched()
{
    input_->stopWatching();
    finish(false,
           QStringLiteral("the window did not take the converted text; it is on the clipboard"),
           false);
}

void SelectionConverter::convertTerminalSelection()
{
    const QString name = target_.windowClass.section(QLatin1Char(' '), 0, 0);
    const QString selected = input_->ownsPrimarySelection(target_)
                                 ? QGuiApplication::clipboard()->text(QClipboard::Selection)
                                 : QString();
    if (selected.isEmpty()) {
        finish(false, QStringLiteral("nothing to convert: no text is selected in the terminal"),
               false);
        return;
    }
    QGuiApplication::clipboard()->setText(convertText(action_, selected, scheme_),
                                          QClipboard::Clipboard);
    finish(true,
           QStringLiteral("%1 is a terminal: the converted text is on the clipboard").arg(name),
           false);
}

void SelectionConverter::finish(bool done, const QString& message, bool restoreClipboard)
{
    pollTimer_.stop();
    input_->stopWatching();
    // A clipboard nobody touched stays with its owner.
    if (restoreClipboard && snapshotTaken_ && changedSinceSnapshot_)
        snapshot_.restore();
    snapshotTaken_ = false;
    running_ = false;
    Finished finished = std::move(finished_);
    finished_ = nullptr;
    if (finished)
        finished({done, message});
}
