// The action on another program's selection, against a field that answers its keys as a Qt,
// GTK or Tk field does, and the clipboard snapshot it borrows the clipboard with (offscreen
// platform: the clipboard is this process's own).

#include "desktop/SelectionConverter.h"
#include "desktop/ClipboardSnapshot.h"
#include "tests/desktop/FakeDesktopInput.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include <memory>
#include <optional>

using Paste = FakeDesktopInput::Paste;
using Keys = FakeDesktopInput::Keys;
using Focus = FakeDesktopInput::Focus;

namespace {

// "мир" -> "\"мир\" [U+043C U+0438 U+0440]": Latin and Cyrillic look-alikes, combining marks and
// line breaks differ in their code points, not in a log.
QString shown(const QString& text, qsizetype from = 0)
{
    constexpr qsizetype kShown = 48;
    QStringList points;
    const QList<uint> ucs4 = text.mid(from, kShown).toUcs4();
    for (const uint c : ucs4)
        points << QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper();
    const QString more = text.size() - from > kShown ? QStringLiteral(" ...") : QString();
    return QStringLiteral("\"%1\" [%2%3]")
        .arg(text.mid(from, kShown), points.join(u' '), more)
        .replace(u'\n', QStringLiteral("\\n"));
}

QString textsDiffer(const QString& actual, const QString& expected)
{
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const qsizetype from = std::max<qsizetype>(0, at - 8);
    return QStringLiteral("they differ at %1 (shown from %2)\n   Actual: %3\n   Expected: %4")
        .arg(at)
        .arg(from)
        .arg(shown(actual, from), shown(expected, from));
}

} // namespace

#define VERIFY_TEXT(actual, expected)                                                              \
    do {                                                                                           \
        const QString actualText = (actual);                                                       \
        const QString expectedText = (expected);                                                   \
        QVERIFY2(actualText == expectedText, qPrintable(textsDiffer(actualText, expectedText)));   \
    } while (false)

namespace {

enum class Earlier
{
    Text,           // the user's text
    PictureAndMore, // a picture and a format of the program that put it there, no text
    Nothing,        // an empty clipboard
};

constexpr std::chrono::milliseconds kPatience{2000};
const QString kEarlierText = QStringLiteral("earlier: Съешь ещё этих булок");
const QString kOwnFormat = QStringLiteral("application/x-viralon-test-cells");
const QByteArray kOwnBytes = QByteArrayLiteral("A1\tB1\nA2\tB2");

QImage earlierPicture()
{
    QImage picture(5, 3, QImage::Format_ARGB32);
    picture.fill(QColor(200, 30, 60, 255));
    picture.setPixelColor(2, 1, Qt::white);
    return picture;
}

void putOnClipboard(Earlier earlier)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    switch (earlier) {
    case Earlier::Text:
        clipboard->setText(kEarlierText, QClipboard::Clipboard);
        return;
    case Earlier::PictureAndMore: {
        auto* data = new QMimeData;
        data->setImageData(earlierPicture());
        data->setData(kOwnFormat, kOwnBytes);
        clipboard->setMimeData(data, QClipboard::Clipboard);
        return;
    }
    case Earlier::Nothing:
        clipboard->clear(QClipboard::Clipboard);
        return;
    }
}

// What is wrong with the clipboard, if it does not hold what `earlier` put on it.
QString notOnClipboard(Earlier earlier)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const QStringList formats = data != nullptr ? data->formats() : QStringList();
    const QString holds = QStringLiteral("the clipboard holds [%1]").arg(formats.join(u' '));
    switch (earlier) {
    case Earlier::Text:
        if (data == nullptr || data->text() != kEarlierText)
            return holds + QStringLiteral(", text ") + shown(data ? data->text() : QString());
        return {};
    case Earlier::PictureAndMore: {
        if (data == nullptr || data->hasText() || data->data(kOwnFormat) != kOwnBytes)
            return holds;
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        if (picture.convertToFormat(QImage::Format_ARGB32) != earlierPicture())
            return holds + QStringLiteral(", not the same picture");
        return {};
    }
    case Earlier::Nothing:
        return formats.isEmpty() ? QString() : holds;
    }
    return {};
}

struct Case
{
    SelectionAction action = SelectionAction::ToLatin;
    std::string scheme{};
    QString field{};
    bool backwards = false;
    Paste paste = Paste::OverSelection;
    Keys keys = Keys::Up;
    Focus focus = Focus::Stays;
    bool terminal = false;
    QString terminalSelection{};
    std::optional<bool> editableFocus{}; // as the accessibility bus tells; nothing: no bus
    Earlier earlier = Earlier::Text;

    bool done = true;
    QString fieldAfter{};
    QString clipboardAfter{}; // empty: what was there before is back
    QString messageHas{};     // empty: any message
};

} // namespace

Q_DECLARE_METATYPE(Case)
Q_DECLARE_METATYPE(Earlier)

class SelectionConverterTest : public QObject
{
    Q_OBJECT

private slots:
    void convertsInPlace_data();
    void convertsInPlace();
    void secondActionWhileBusyIsRefused();
    void closingMidActionEndsIt();

    void snapshotRoundTrip_data();
    void snapshotRoundTrip();
    void damagedSnapshotIsEmpty_data();
    void damagedSnapshotIsEmpty();
};

void SelectionConverterTest::convertsInPlace_data()
{
    QTest::addColumn<Case>("row");

    const QString longCyrillic = QStringLiteral("мир ").repeated(60);
    const QString longLatin = QStringLiteral("mir ").repeated(60);
    const QString longPrefix = QStringLiteral("дом ").repeated(60);

    // The selection, converted and selected again.
    QTest::newRow("selection") << Case{.field = "[привет]", .fieldAfter = "[privet]"};
    QTest::newRow("selection between text")
        << Case{.field = "до [привет] после", .fieldAfter = "до [privet] после"};
    QTest::newRow("selection made leftwards")
        << Case{.field = "до [привет] после", .backwards = true, .fieldAfter = "до [privet] после"};
    QTest::newRow("selection over lines")
        << Case{.field = "до\n[строка\nещё]", .fieldAfter = "до\n[stroka\nesche]"};
    QTest::newRow("characters of two code units are one caret step")
        << Case{.field = "до [мир 😀 и\u0306]", .fieldAfter = "до [mir 😀 i\u0306]"};
    QTest::newRow("long selection at the start")
        << Case{.field = '[' + longCyrillic + ']', .fieldAfter = '[' + longLatin + ']'};
    QTest::newRow("long selection between text") << Case{
        .field = "до [" + longCyrillic + "] после", .fieldAfter = "до [" + longLatin + "] после"};
    QTest::newRow("long selection after long text stays unselected")
        << Case{.field = longPrefix + '[' + longCyrillic + ']',
                .fieldAfter = longPrefix + longLatin + '|',
                .messageHas = "too long to select"};
    QTest::newRow("needs no change") << Case{.field = "[hello]", .fieldAfter = "[hello]"};

    // Each action, with the scheme it is given.
    QTest::newRow("fix the layout") << Case{.action = SelectionAction::FixLayout,
                                            .field = "[Ghbdtn, vbh]",
                                            .fieldAfter = "[Привет, мир]"};
    QTest::newRow("swap the layout") << Case{
        .action = SelectionAction::SwapLayout, .field = "[Ghbdtn]", .fieldAfter = "[Привет]"};
    QTest::newRow("to Latin by GOST 7.79") << Case{.action = SelectionAction::ToLatin,
                                                   .scheme = "gost_779",
                                                   .field = "[Щука]",
                                                   .fieldAfter = "[Ŝuka]"};
    QTest::newRow("to Cyrillic by GOST 7.79") << Case{.action = SelectionAction::ToCyrillic,
                                                      .scheme = "gost_779",
                                                      .field = "[Ŝuka]",
                                                      .fieldAfter = "[Щука]"};

    // Nothing selected: the word before the caret.
    QTest::newRow("word before the caret")
        << Case{.field = "мой дом| стоит", .fieldAfter = "мой [dom] стоит"};
    // Selected by us, not by the user: a word left as it was is left unselected too.
    QTest::newRow("word before the caret needs no change")
        << Case{.field = "say hello| again", .fieldAfter = "say hello| again"};
    QTest::newRow("empty field") << Case{
        .field = "|", .done = false, .fieldAfter = "|", .messageHas = "nothing to convert"};

    // Toolkits that paste their own way.
    QTest::newRow("paste beside the selection (Tk)") << Case{.field = "до [привет] после",
                                                             .paste = Paste::BesideSelection,
                                                             .fieldAfter = "до [privet] после"};
    QTest::newRow("paste asked for twice") << Case{.field = "до [привет] после",
                                                   .paste = Paste::FetchesTwice,
                                                   .fieldAfter = "до [privet] после"};
    QTest::newRow("paste never fetched: the converted text stays on the clipboard")
        << Case{.field = "до [привет] после",
                .paste = Paste::NeverFetches,
                .done = false,
                .fieldAfter = "до | после",
                .clipboardAfter = "privet",
                .messageHas = "it is on the clipboard"};

    // The user's keys and the focus.
    QTest::newRow("shortcut held a moment")
        << Case{.field = "[привет]", .keys = Keys::HeldAMoment, .fieldAfter = "[privet]"};
    QTest::newRow("shortcut held on")
        << Case{.field = "[привет]", .keys = Keys::HeldUntilReleased, .fieldAfter = "[privet]"};
    QTest::newRow("focus moves during the copy") << Case{.field = "до [привет] после",
                                                         .focus = Focus::MovesOnCopy,
                                                         .done = false,
                                                         .fieldAfter = "до [привет] после",
                                                         .messageHas = "focus moved"};
    QTest::newRow("focus moves during the copy of nothing") << Case{.field = "мой дом|",
                                                                    .focus = Focus::MovesOnCopy,
                                                                    .done = false,
                                                                    .fieldAfter = "мой дом|",
                                                                    .messageHas = "focus moved"};
    // The paste is in; selecting it would send keys to the window the user went to.
    QTest::newRow("focus moves during the paste") << Case{.field = "до [привет] после",
                                                          .focus = Focus::MovesOnPaste,
                                                          .fieldAfter = "до privet| после"};
    QTest::newRow("no window has the focus") << Case{.field = "[привет]",
                                                     .focus = Focus::None,
                                                     .done = false,
                                                     .fieldAfter = "[привет]",
                                                     .messageHas = "focus"};

    // A terminal gets no keys: its selection, converted, goes on the clipboard.
    QTest::newRow("terminal with a selection") << Case{.field = "|",
                                                       .terminal = true,
                                                       .terminalSelection = "привет",
                                                       .fieldAfter = "|",
                                                       .clipboardAfter = "privet"};
    QTest::newRow("terminal without a selection") << Case{.field = "|",
                                                          .terminal = true,
                                                          .done = false,
                                                          .fieldAfter = "|",
                                                          .messageHas = "nothing to convert"};

    // Where the accessibility bus tells what has the focus, a program with no text field and
    // nothing selected gets no key (its Ctrl+C may be a command of its own).
    QTest::newRow("no text field in focus and nothing selected")
        << Case{.field = "мой дом|",
                .editableFocus = false,
                .done = false,
                .fieldAfter = "мой дом|",
                .messageHas = "no key was sent"};
    QTest::newRow("no text field in focus but a selection")
        << Case{.field = "[привет]", .editableFocus = false, .fieldAfter = "[privet]"};
    QTest::newRow("a text field in focus, nothing selected")
        << Case{.field = "мой дом|", .editableFocus = true, .fieldAfter = "мой [dom]"};

    // Whatever the clipboard held, it holds again.
    QTest::newRow("earlier picture and format")
        << Case{.field = "[привет]", .earlier = Earlier::PictureAndMore, .fieldAfter = "[privet]"};
    QTest::newRow("earlier empty clipboard")
        << Case{.field = "[привет]", .earlier = Earlier::Nothing, .fieldAfter = "[privet]"};
    QTest::newRow("earlier picture, empty field")
        << Case{.field = "|", .earlier = Earlier::PictureAndMore, .done = false, .fieldAfter = "|"};
}

void SelectionConverterTest::convertsInPlace()
{
    QFETCH(Case, row);
    if (!row.terminalSelection.isEmpty() && !QGuiApplication::clipboard()->supportsSelection())
        QSKIP("this platform has no primary selection for a terminal to hold its text in");

    putOnClipboard(row.earlier);
    auto input = std::make_unique<FakeDesktopInput>(row.field, row.backwards);
    FakeDesktopInput& application = *input;
    application.setPaste(row.paste);
    application.setKeys(row.keys);
    application.setFocus(row.focus);
    application.setEditableFocus(row.editableFocus);
    if (row.terminal)
        application.makeTerminal(row.terminalSelection);

    SelectionConverter converter(std::move(input));
    std::optional<ActionOutcome> outcome;
    int outcomes = 0;
    converter.run(row.action, row.scheme, [&](const ActionOutcome& ended) {
        outcome = ended;
        ++outcomes;
    });
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);

    QCOMPARE(outcomes, 1);
    QVERIFY2(outcome->done == row.done, qPrintable(outcome->message));
    QVERIFY2(outcome->message.contains(row.messageHas, Qt::CaseInsensitive),
             qPrintable(outcome->message));
    QVERIFY(!converter.busy());
    QVERIFY2(application.misdirected().isEmpty(),
             qPrintable(application.misdirected().join(QStringLiteral("; "))));
    VERIFY_TEXT(application.field(), row.fieldAfter);
    if (row.clipboardAfter.isEmpty()) {
        const QString wrong = notOnClipboard(row.earlier);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    } else {
        VERIFY_TEXT(QGuiApplication::clipboard()->text(QClipboard::Clipboard), row.clipboardAfter);
    }
}

void SelectionConverterTest::secondActionWhileBusyIsRefused()
{
    putOnClipboard(Earlier::Text);
    auto input = std::make_unique<FakeDesktopInput>(QStringLiteral("до [привет] после"));
    FakeDesktopInput& application = *input;
    SelectionConverter converter(std::move(input));

    std::optional<ActionOutcome> first;
    std::optional<ActionOutcome> second;
    converter.run(SelectionAction::ToLatin, {}, [&](const ActionOutcome& ended) { first = ended; });
    converter.run(SelectionAction::SwapLayout, {},
                  [&](const ActionOutcome& ended) { second = ended; });
    QTRY_VERIFY(first.has_value() && second.has_value());

    QVERIFY(first->done);
    QVERIFY(!second->done);
    QVERIFY2(second->message.contains(QStringLiteral("still running")),
             qPrintable(second->message));
    VERIFY_TEXT(application.field(), QStringLiteral("до [privet] после"));
}

void SelectionConverterTest::closingMidActionEndsIt()
{
    putOnClipboard(Earlier::Text);
    auto input = std::make_unique<FakeDesktopInput>(QStringLiteral("[привет]"));
    input->setPaste(Paste::NeverFetches);
    auto converter = std::make_unique<SelectionConverter>(std::move(input));

    int outcomes = 0;
    std::optional<ActionOutcome> outcome;
    converter->run(SelectionAction::ToLatin, {}, [&](const ActionOutcome& ended) {
        outcome = ended;
        ++outcomes;
    });
    // Waiting for a fetch that never comes.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("privet"));
    QVERIFY(!outcome);
    converter.reset();

    QCOMPARE(outcomes, 1);
    QVERIFY(!outcome->done);
    QVERIFY(!outcome->message.isEmpty());
}

void SelectionConverterTest::snapshotRoundTrip_data()
{
    QTest::addColumn<Earlier>("earlier");
    QTest::newRow("text") << Earlier::Text;
    QTest::newRow("picture and a format of its own") << Earlier::PictureAndMore;
    QTest::newRow("empty clipboard") << Earlier::Nothing;
}

// The snapshot as a program that keeps the clipboard after we are gone gets it.
void SelectionConverterTest::snapshotRoundTrip()
{
    QFETCH(Earlier, earlier);
    putOnClipboard(earlier);
    const QByteArray bytes = ClipboardSnapshot::take(kPatience).serialize();
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));

    ClipboardSnapshot snapshot = ClipboardSnapshot::deserialize(bytes);
    QCOMPARE(snapshot.empty(), earlier == Earlier::Nothing);
    snapshot.restore();
    const QString wrong = notOnClipboard(earlier);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void SelectionConverterTest::damagedSnapshotIsEmpty_data()
{
    // Well signed, so that only the layout is wrong.
    auto streamed = [](auto... values) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        (out << ... << values);
        return bytes + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    };
    putOnClipboard(Earlier::PictureAndMore);
    const QByteArray sound = ClipboardSnapshot::take(kPatience).serialize();
    QByteArray badPicture = sound;
    const qsizetype png = badPicture.indexOf("\x89PNG");
    QVERIFY(png > 0);
    badPicture[png + 40] = char(badPicture[png + 40] ^ 0x5a);

    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no bytes") << QByteArray();
    QTest::newRow("cut short") << sound.first(sound.size() / 2);
    QTest::newRow("cut before the last byte") << sound.first(sound.size() - 1);
    QTest::newRow("another version") << streamed(quint32(7), true, quint32(0));
    QTest::newRow("a byte of the picture changed") << badPicture;
    QTest::newRow("four billion formats") << streamed(quint32(2), true, quint32(~0u));
    QTest::newRow("a format name longer than the bytes")
        << streamed(quint32(2), true, quint32(1), quint32(0x7ffffffe));
    QTest::newRow("a unit of 7 bits")
        << streamed(quint32(2), true, quint32(1), QByteArray("text/plain"), QByteArray(), qint32(7),
                    QByteArray("x"));
    QTest::newRow("noise") << QByteArray("\x00\x00\x00\x01\x01\xff\xff\xff\xff\x13\x37", 11);
}

void SelectionConverterTest::damagedSnapshotIsEmpty()
{
    QFETCH(QByteArray, bytes);
    const ClipboardSnapshot snapshot = ClipboardSnapshot::deserialize(bytes);
    QVERIFY(snapshot.empty());
    QVERIFY(snapshot.content().formats.empty());
}

QTEST_MAIN(SelectionConverterTest)
#include "SelectionConverterTest.moc"
