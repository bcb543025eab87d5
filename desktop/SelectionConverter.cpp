#include "desktop/SelectionConverter.h"

#include "platform/Platform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBoundaryFinder>

#include <utility>

using namespace std::chrono_literals;

namespace {

// Long enough for a busy program to answer, short enough to feel instant when it has nothing
// to give.
constexpr auto kKeysUpPatience = 400ms;
constexpr auto kCopyPatience = 300ms;
constexpr auto kFetchPatience = 2000ms;
constexpr auto kSnapshotPatience = 1500ms;
// Longer than a busy program takes to answer a copy key it got just before the action ended.
constexpr auto kLateCopyPatience = 1000ms;
constexpr auto kPollInterval = 2ms;
constexpr auto kFetchQuiet = 40ms;
// A program may spend time on each caret step in proportion to its text (Qt's line edit
// offers every new selection as the primary selection): a long result is selected from the
// start of the text instead, in a few keys.
constexpr std::size_t kFewSteps = 200;

// Keys meant for the result would reach the window the user went to.
const QString kNotSelected =
    QStringLiteral("converted; the focus moved before the result could be selected");

// "xterm", of "xterm XTerm": the name the program gave its window.
QString programName(const FocusedApplication& target)
{
    const QString name = target.windowClass.section(QLatin1Char(' '), 0, 0);
    return name.isEmpty() ? QStringLiteral("the focused window") : name;
}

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
        copyUnanswered_ = false;
        undoLateCopy();
    });
    lateCopyPatience_.setSingleShot(true);
    lateCopyPatience_.setInterval(kLateCopyPatience);
    connect(&lateCopyPatience_, &QTimer::timeout, this, [this] { lateCopyGuard_ = {}; });
}

SelectionConverter::~SelectionConverter()
{
    if (steps_) {
        steps_ = {};
        finish({false, QStringLiteral("Viralon is closing")});
    }
}

void SelectionConverter::run(SelectionAction action, const std::string& scheme, Finished finished)
{
    if (steps_) {
        finished({false, QStringLiteral("another conversion is still running")});
        return;
    }
    const std::optional<FocusedApplication> target = input_->focused();
    if (!target) {
        finished({false, QStringLiteral("no window has the keyboard focus")});
        return;
    }
    finished_ = std::move(finished);
    target_ = *target;
    lateCopyPatience_.stop();
    lateCopyGuard_ = {};
    steps_ = act(action, scheme, *target);
    goOn();
}

Resumable<ActionOutcome> SelectionConverter::act(SelectionAction action, std::string scheme,
                                                 FocusedApplication target)
{
    // The Shift or Ctrl of the shortcut, still held, would turn the keys we send into others.
    if (!co_await waitUntil([this] { return !input_->keysHeld(); }, kKeysUpPatience))
        input_->releaseHeldKeys();
    // A terminal's Ctrl+C interrupts, and a program with no text field may take a copy key
    // for a command of its own: neither gets one.
    const FocusedProgram program = input_->program(target);
    if (program.isTerminal)
        co_return convertTerminalSelection(action, scheme, target, program.ownsPrimary);
    if (program.hasEditableFocus == false && !program.ownsPrimary)
        co_return {false, QStringLiteral("no key was sent: %1 has no text field with the focus "
                                         "and nothing selected")
                              .arg(programName(target))};

    // Every format asked for at once, the answers brought in by the event loop: an owner that
    // does not answer costs this one wait, and what it did not give is left out.
    changedSinceSnapshot_ = false;
    const std::unique_ptr<ClipboardCopy> copy = Platform::current().copyClipboard();
    co_await waitUntil([&copy] { return copy->finished(); }, kSnapshotPatience);
    snapshot_.emplace(copy->take());
    bool selectedByUs = false; // the word before the caret, for want of a selection
    if (!co_await copied()) {
        // Nothing was selected: take the word before the caret, as Ctrl+Shift+Left selects it.
        if (focusMoved(target))
            co_return {false, QStringLiteral("the focus moved away; nothing was changed")};
        input_->selectWordBefore();
        selectedByUs = true;
        if (!co_await copied())
            co_return {false, QStringLiteral("nothing to convert: no text is selected and there "
                                             "is no word before the cursor")};
    }

    const QString selection = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (selection.isEmpty())
        co_return {false, QStringLiteral("nothing to convert: the selection holds no text")};
    const QString result = convertText(action, selection, scheme);
    if (result == selection) {
        // A word we selected ourselves is let go, or the next key typed would replace it.
        if (selectedByUs && !focusMoved(target))
            input_->moveRight();
        co_return {true, QStringLiteral("nothing in the selection needed converting")};
    }

    if (focusMoved(target))
        co_return {false, QStringLiteral("the focus moved away; nothing was pasted")};
    offerForPaste(result, target);
    // Some toolkits' paste inserts beside the selection (Tk's on X11): delete it first.
    input_->deleteSelection();
    input_->paste();
    // The program has fetched the text and asked for nothing more for a moment: a program that
    // does not like the first format it asked for asks again for another.
    const bool fetched = co_await waitUntil(
        [this] { return fetched_ && sinceFetch_.elapsed() >= kFetchQuiet.count(); },
        kFetchPatience);
    input_->stopWatching();
    if (!fetched) {
        // The field has let its selection go: the converted text is all that is left of it, so
        // it stays on the clipboard for the user to paste, rather than the earlier clipboard.
        snapshot_.reset();
        co_return {false, QStringLiteral("the window did not take the converted text; it is on "
                                         "the clipboard")};
    }

    if (focusMoved(target))
        co_return {true, kNotSelected};
    // The paste is in once the program has its text; it handles the keys that follow after it.
    input_->flushClipboard();
    const std::size_t length = caretSteps(result);
    if (length <= kFewSteps) {
        input_->selectBack(length);
        co_return {true, {}};
    }
    // Select from the end of the result to the start of the text, and see what precedes it.
    input_->selectToStart();
    if (co_await copied()) {
        if (focusMoved(target))
            co_return {true, kNotSelected};
        const QString selected = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
        if (selected.endsWith(result)) {
            const std::size_t before = caretSteps(selected.first(selected.size() - result.size()));
            if (before <= kFewSteps) {
                input_->selectForward(before);
                co_return {true, {}};
            }
        }
    }
    // The result is in place, but selecting it would take too long: the caret goes after it.
    if (focusMoved(target))
        co_return {true, kNotSelected};
    input_->moveRight();
    co_return {true, QStringLiteral("converted; the result is too long to select")};
}

ActionOutcome SelectionConverter::convertTerminalSelection(SelectionAction action,
                                                           const std::string& scheme,
                                                           const FocusedApplication& target,
                                                           bool ownsPrimary)
{
    const QString selected =
        ownsPrimary ? QGuiApplication::clipboard()->text(QClipboard::Selection) : QString();
    if (selected.isEmpty())
        return {false, QStringLiteral("nothing to convert: no text is selected in the terminal")};
    QGuiApplication::clipboard()->setText(convertText(action, selected, scheme),
                                          QClipboard::Clipboard);
    return {true, QStringLiteral("%1 is a terminal: the converted text is on the clipboard")
                      .arg(programName(target))};
}

void SelectionConverter::offerForPaste(const QString& result, const FocusedApplication& target)
{
    fetched_ = false;
    QGuiApplication::clipboard()->setMimeData(transientText(result), QClipboard::Clipboard);
    input_->watchFetches(target, [this] {
        fetched_ = true;
        sinceFetch_.start();
    });
}

bool SelectionConverter::focusMoved(const FocusedApplication& target) const
{
    const std::optional<FocusedApplication> now = input_->focused();
    return !now || !now->sameWindow(target);
}

SelectionConverter::Wait SelectionConverter::waitUntil(std::function<bool()> ready,
                                                       std::chrono::milliseconds patience)
{
    ready_ = std::move(ready);
    patience_ = patience;
    waited_.start();
    pollTimer_.start();
    return Wait{wasReady_};
}

SelectionConverter::Wait SelectionConverter::copied()
{
    clipboardChanged_ = false;
    copyUnanswered_ = true;
    input_->copy();
    return waitUntil([this] { return clipboardChanged_; }, kCopyPatience);
}

void SelectionConverter::poll()
{
    if (!steps_) {
        pollTimer_.stop();
        return;
    }
    const bool ready = ready_();
    if (!ready && waited_.elapsed() < patience_.count())
        return;
    pollTimer_.stop();
    wasReady_ = ready;
    goOn();
}

void SelectionConverter::goOn()
{
    if (const std::optional<ActionOutcome> outcome = steps_.resume())
        finish(*outcome);
}

void SelectionConverter::finish(const ActionOutcome& outcome)
{
    pollTimer_.stop();
    input_->stopWatching();
    ActionOutcome said = outcome;
    if (snapshot_) {
        if (const QString shortfall = snapshot_->shortfall(); !shortfall.isEmpty())
            said.message = said.message.isEmpty() ? shortfall
                                                  : said.message + QStringLiteral("; ") + shortfall;
        if (std::exchange(copyUnanswered_, false))
            guardAgainstLateCopy(*snapshot_);
        // A clipboard nobody touched stays with its owner.
        if (changedSinceSnapshot_)
            snapshot_->restore();
        snapshot_.reset();
    }
    Finished finished = std::move(finished_);
    finished_ = nullptr;
    if (finished)
        finished(said);
}

void SelectionConverter::guardAgainstLateCopy(const ClipboardSnapshot& snapshot)
{
    lateCopyGuard_ = ClipboardSnapshot(ClipboardContent(snapshot.content()));
    lateCopyPatience_.start();
}

void SelectionConverter::undoLateCopy()
{
    if (steps_ || !lateCopyPatience_.isActive() || !input_->ownsClipboard(target_))
        return;
    lateCopyPatience_.stop();
    ClipboardSnapshot earlier = std::move(lateCopyGuard_);
    earlier.restore();
}
