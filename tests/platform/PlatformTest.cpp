// What a platform without a backend (offscreen) gives the program: nothing cut out, no way to
// another program's selection, and shortcuts that say what to do instead.

#include "platform/Platform.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace {

const std::vector<ShortcutAction> kActions{
    {QStringLiteral("fix-layout"), QStringLiteral("Fix the layout")},
    {QStringLiteral("swap-layout"), QStringLiteral("Swap the layout")},
    {QStringLiteral("to-latin"), QStringLiteral("To Latin")},
    {QStringLiteral("to-cyrillic"), QStringLiteral("To Cyrillic")},
};

// Compared in full with what the calls below return, so a change of wording there has to be made
// here too. The four names in brackets repeat the ids in kActions.
const QString kNoShortcuts = QStringLiteral(
    "this desktop lets no program take system-wide shortcuts; bind a desktop shortcut to "
    "'viralon --convert-selection ACTION' (fix-layout, swap-layout, to-latin or to-cyrillic) "
    "instead");

} // namespace

// Nothing here picks the offscreen platform, so the environment of the run has to.
class PlatformTest : public QObject
{
    Q_OBJECT

private slots:
    void nothingIsCutOut() { QVERIFY(!Platform::current().windowShape()->cutsOut()); }

    void noOtherProgramIsReached() { QVERIFY(!Platform::current().desktopInput()); }

    void theClipboardIsQtsOwn()
    {
        // The no-break space in front and the newline at the end would show any trimming or
        // tidying of the text.
        QGuiApplication::clipboard()->setText(QStringLiteral("\u00A0щука\n"));
        // An empty optional fails here just as a changed text does.
        QCOMPARE(Platform::current().clipboardText(kClipboardPatience),
                 std::optional(QStringLiteral("\u00A0щука\n")));
    }

    void shortcutsSayWhatToDoInstead()
    {
        const std::unique_ptr<GlobalShortcuts> shortcuts =
            Platform::current().globalShortcuts(kActions);
        QCOMPARE(shortcuts->unavailableReason(), kNoShortcuts);
        QCOMPARE(shortcuts->bind(QStringLiteral("fix-layout"), QKeySequence(Qt::Key_Pause)),
                 kNoShortcuts);
        QCOMPARE(shortcuts->check(QKeySequence(Qt::Key_Pause)), kNoShortcuts);
        // An empty key sequence asks for no key, so the answer is an empty string and not the
        // refusal.
        QCOMPARE(shortcuts->bind(QStringLiteral("fix-layout"), QKeySequence()), QString());
    }
};

QTEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
