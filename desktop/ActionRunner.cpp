#include "desktop/ActionRunner.h"

#include "desktop/ClipboardKeeper.h"
#include "desktop/OwnField.h"
#include "desktop/SelectionConverter.h"
#include "platform/Platform.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

namespace {

// Where no program may read or change another's selection (Wayland), the clipboard is what
// the user can hand over: its text is converted in place, for them to paste.
ActionOutcome convertClipboardInstead(SelectionAction action, const std::string& scheme)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard->text(QClipboard::Clipboard);
    if (text.isEmpty())
        return {false, QStringLiteral("this desktop lets no program read another program's "
                                      "selection, and gave Viralon no text from the clipboard "
                                      "(Wayland gives it only to the window in front): use "
                                      "the window")};
    clipboard->setText(convertText(action, text, scheme), QClipboard::Clipboard);
    return {true, QStringLiteral("this desktop lets no program change another program's "
                                 "selection: the clipboard's text is converted, paste it")};
}

} // namespace

ActionRunner::ActionRunner()
{
    if (std::unique_ptr<DesktopInput> input = Platform::current().desktopInput())
        converter_ = std::make_unique<SelectionConverter>(std::move(input));
}

// An action cut short by our closing gives the clipboard back; so that it outlives us, a keeper
// goes on serving what we serve.
ActionRunner::~ActionRunner()
{
    converter_.reset();
    if (Platform::current().servedClipboard() == nullptr)
        return;
    const ClipboardKeeper::HandOverFolder folder = ClipboardKeeper::makeHandOverFolder();
    if (folder.path.isEmpty())
        return;
    ClipboardKeeper::handOver(QCoreApplication::applicationFilePath(), folder.path);
    ClipboardKeeper::removeHandOverFolder(folder.path);
}

void ActionRunner::run(SelectionAction action, const std::string& scheme, Finished finished)
{
    // Any other table would convert the text the wrong way without a word.
    if (const std::string refused = schemeRefusal(action, scheme); !refused.empty()) {
        finished({false, QString::fromStdString(refused)});
        return;
    }
    if (convertInOwnField(action, scheme)) {
        finished({true, {}});
        return;
    }
    if (!converter_) {
        finished(convertClipboardInstead(action, scheme));
        return;
    }
    converter_->run(action, scheme, std::move(finished));
}
