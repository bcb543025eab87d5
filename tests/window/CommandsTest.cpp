// The window's commands, driven by clicks on its buttons (offscreen platform, in-process
// clipboard), and the window definition's bindings.

#include "tests/window/BitmapFiles.h"
#include "window/Application.h"
#include "window/BevelPanel.h"
#include "window/ErrorReport.h"
#include "window/MainWindow.h"
#include "window/PictureButton.h"
#include "window/SelectingLineEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <memory>
#include <stdexcept>
#include <string_view>

using namespace std::string_view_literals;

namespace {

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// The button that runs each command, by the object name the window definition gives it.
struct Binding
{
    const char* command;
    const char* button;
};
constexpr Binding kBindings[] = {
    {"toLatin", "SpeedButton1"},       // Виралон
    {"toCyrillic", "SpeedButton5"},    // Русский
    {"swapLayout", "SpeedButton3"},    // Раскладка La/Ru
    {"clear", "SpeedButton2"},         // Очистить
    {"paste", "SpeedButton4"},         // Вставить
    {"copySelection", "SpeedButton7"}, // Запомнить
    {"copyAll", "SpeedButton8"},       // Запомнить всё
    {"restoreSample", "SpeedButton6"}, // Восстановить
};

QString buttonOf(const QString& command)
{
    for (const Binding& binding : kBindings) {
        if (command == QLatin1String(binding.command))
            return QString::fromLatin1(binding.button);
    }
    throw std::invalid_argument("no such command: " + command.toStdString());
}

QColor fontColour(const QLineEdit* edit)
{
    return edit->palette().color(QPalette::Text);
}

// A clipboard with nothing on it, or with data that is no text.
void clearClipboard(bool withImage = false)
{
    auto* data = new QMimeData;
    if (withImage)
        data->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace

class CommandsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> form_;

    QLineEdit* field() const { return form_->findChild<QLineEdit*>(QStringLiteral("Edit1")); }

    PictureButton* buttonFor(const QString& command) const
    {
        return form_->findChild<PictureButton*>(buttonOf(command));
    }

    // The command as a user runs it, by a click on its button. A paste waits for the next turn
    // of the event loop.
    void run(const QString& command)
    {
        QTest::mouseClick(buttonFor(command), Qt::LeftButton);
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        form_ = std::make_unique<MainWindow>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->activateWindow();
    }

    void cleanup() { form_.reset(); }

    void startsWithTheSampleSelectedInBlue()
    {
        QLineEdit* edit = field();
        QCOMPARE(form_->objectName(), QStringLiteral("TForm1"));
        QCOMPARE(edit->text().size(), 202);
        QCOMPARE(edit->selectedText(), edit->text());
        QVERIFY(edit->hasFocus());
        QCOMPARE(fontColour(edit), kBlue);
        QCOMPARE(edit->maxLength(), std::numeric_limits<int>::max());
        QCOMPARE(form_->windowTitle(), QStringLiteral("ВИРАЛОН_v1.1"));
        QCOMPARE(form_->size(), QSize(712, 123));
        QCOMPARE(form_->minimumSize(), form_->maximumSize());
    }

    void controlsAreWhereTheDefinitionPutsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("handCursor");
        QTest::addColumn<QString>("label");
        QTest::newRow("Edit1") << "Edit1"
                               << "TForm1" << QRect(8, 8, 697, 27) << false << "";
        QTest::newRow("Panel1") << "Panel1"
                                << "TForm1" << QRect(0, 47, 712, 76) << false << "";
        QTest::newRow("GroupBox1") << "GroupBox1"
                                   << "Panel1" << QRect(1, 1, 168, 74) << false << "";
        QTest::newRow("GroupBox2") << "GroupBox2"
                                   << "Panel1" << QRect(531, 1, 180, 74) << false << "";
        QTest::newRow("SpeedButton1") << "SpeedButton1"
                                      << "GroupBox1" << QRect(22, 14, 123, 25) << true << "Виралон";
        QTest::newRow("SpeedButton5")
            << "SpeedButton5"
            << "GroupBox1" << QRect(21, 40, 125, 25) << false << "Русский";
        QTest::newRow("SpeedButton3")
            << "SpeedButton3"
            << "GroupBox2" << QRect(24, 16, 125, 25) << false << "Раскладка La/Ru";
        QTest::newRow("SpeedButton7") << "SpeedButton7"
                                      << "Panel1" << QRect(168, 16, 123, 25) << true << "Запомнить";
        QTest::newRow("SpeedButton8")
            << "SpeedButton8"
            << "Panel1" << QRect(291, 16, 123, 25) << true << "Запомнить всё";
        QTest::newRow("SpeedButton2") << "SpeedButton2"
                                      << "Panel1" << QRect(168, 40, 123, 25) << true << "Очистить";
        QTest::newRow("SpeedButton4") << "SpeedButton4"
                                      << "Panel1" << QRect(292, 40, 121, 25) << false << "Вставить";
        QTest::newRow("SpeedButton6")
            << "SpeedButton6"
            << "Panel1" << QRect(414, 40, 118, 25) << false << "Восстановить";
    }

    void controlsAreWhereTheDefinitionPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(bool, handCursor);
        QFETCH(QString, label);
        auto* widget = form_->findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        QCOMPARE(widget->geometry(), geometry);
        if (auto* picture = qobject_cast<PictureButton*>(widget)) {
            QCOMPARE(widget->cursor().shape(),
                     handCursor ? Qt::PointingHandCursor : Qt::ArrowCursor);
            QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
            QCOMPARE(widget->toolTip(), label);
            QCOMPARE(widget->accessibleName(), label);
            QVERIFY(!picture->glyph().isNull());
        }
    }

    // Each command from a given field and clipboard: the text, the selection and the font
    // colour it leaves, and what the clipboard then holds. A clipboard of "<none>" holds no
    // text; "<image>" holds an image only.
    void commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selectionStart"); // -1: no selection
        QTest::addColumn<int>("selectionLength");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QString>("expectedSelection");
        QTest::addColumn<QString>("expectedClipboard");
        QTest::addColumn<QColor>("expectedColour");

        QTest::newRow("toLatinWholeTextWhateverTheSelection")
            << "toLatin"
            << "Привет, мир!" << 0 << 3 << "<none>"
            << "Privet, mir!"
            << ""
            << "<none>" << kBlue;
        QTest::newRow("toCyrillicTurnsRed") << "toCyrillic"
                                            << "Privet, mir!" << -1 << 0 << "<none>"
                                            << "Привет, мир!"
                                            << ""
                                            << "<none>" << kRed;
        QTest::newRow("toCyrillicOnEmptyStillRed") << "toCyrillic"
                                                   << "" << -1 << 0 << "<none>"
                                                   << ""
                                                   << ""
                                                   << "<none>" << kRed;
        QTest::newRow("swapLayoutKeepsColour") << "swapLayout"
                                               << "Ghbdtn, vbh!" << -1 << 0 << "<none>"
                                               << "ПриветБ мир!"
                                               << ""
                                               << "<none>" << kBlue;
        QTest::newRow("clear") << "clear"
                               << "Привет" << 0 << 6 << "x"
                               << ""
                               << ""
                               << "x" << kBlue;
        QTest::newRow("pasteReplacesEverything") << "paste"
                                                 << "Привет" << 1 << 2 << "мир"
                                                 << "мир"
                                                 << ""
                                                 << "мир" << kBlue;
        QTest::newRow("pasteWithNoTextKeepsTextAllSelected") << "paste"
                                                             << "Привет" << -1 << 0 << "<none>"
                                                             << "Привет"
                                                             << "Привет"
                                                             << "<none>" << kBlue;
        QTest::newRow("pasteWithAnImageKeepsTextAllSelected") << "paste"
                                                              << "Привет" << -1 << 0 << "<image>"
                                                              << "Привет"
                                                              << "Привет"
                                                              << "<none>" << kBlue;
        QTest::newRow("pasteIntoEmpty") << "paste"
                                        << "" << -1 << 0 << "мир"
                                        << "мир"
                                        << ""
                                        << "мир" << kBlue;
        QTest::newRow("copySelectionOnly") << "copySelection"
                                           << "Привет, мир!" << 8 << 3 << "x"
                                           << "Привет, мир!"
                                           << "мир"
                                           << "мир" << kBlue;
        QTest::newRow("copyWithoutSelectionKeepsClipboard") << "copySelection"
                                                            << "Привет" << -1 << 0 << "x"
                                                            << "Привет"
                                                            << ""
                                                            << "x" << kBlue;
        QTest::newRow("copyAllSelectsAndCopies") << "copyAll"
                                                 << "Привет, мир!" << -1 << 0 << "x"
                                                 << "Привет, мир!"
                                                 << "Привет, мир!"
                                                 << "Привет, мир!" << kBlue;
        QTest::newRow("copyAllOfEmptyKeepsClipboard") << "copyAll"
                                                      << "" << -1 << 0 << "x"
                                                      << ""
                                                      << ""
                                                      << "x" << kBlue;
    }

    void commands()
    {
        QFETCH(QString, command);
        QFETCH(QString, text);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionLength);
        QFETCH(QString, clipboard);
        QFETCH(QString, expectedText);
        QFETCH(QString, expectedSelection);
        QFETCH(QString, expectedClipboard);
        QFETCH(QColor, expectedColour);

        QLineEdit* edit = field();
        edit->setText(text);
        edit->deselect();
        if (selectionStart >= 0)
            edit->setSelection(selectionStart, selectionLength);
        if (clipboard == "<none>" || clipboard == "<image>")
            clearClipboard(clipboard == "<image>");
        else
            QGuiApplication::clipboard()->setText(clipboard);

        run(command);

        QCOMPARE(edit->text(), expectedText);
        QCOMPARE(edit->selectedText(), expectedSelection);
        const QString onClipboard = QGuiApplication::clipboard()->text();
        QCOMPARE(onClipboard.isEmpty() ? QStringLiteral("<none>") : onClipboard, expectedClipboard);
        QCOMPARE(fontColour(edit), expectedColour);
        QVERIFY2(edit->hasFocus(), "a button took the focus");
    }

    void restoreRightAfterStartChangesNothing()
    {
        const QString sample = field()->text();
        run(QStringLiteral("restoreSample"));
        QCOMPARE(field()->text(), sample);
    }

    void restoreAfterClearBringsBackTheSample()
    {
        const QString sample = field()->text();
        run(QStringLiteral("toLatin"));
        run(QStringLiteral("clear"));
        QVERIFY(field()->text().isEmpty());
        run(QStringLiteral("restoreSample"));
        QCOMPARE(field()->text(), sample);
        QCOMPARE(fontColour(field()), kBlue);
    }

    void copySelectionRightAfterStartCopiesTheSample()
    {
        clearClipboard();
        run(QStringLiteral("copySelection"));
        QCOMPARE(QGuiApplication::clipboard()->text(), field()->text());
    }

    void coloursFollowOnlyTheMarkingConversions()
    {
        const std::pair<const char*, QColor> steps[] = {
            {"toCyrillic", kRed},    {"swapLayout", kRed}, {"clear", kRed},
            {"restoreSample", kRed}, {"paste", kRed},      {"toLatin", kBlue},
            {"swapLayout", kBlue},   {"copyAll", kBlue},   {"copySelection", kBlue},
            {"toCyrillic", kRed}};
        QGuiApplication::clipboard()->setText(QStringLiteral("текст"));
        for (const auto& [command, colour] : steps) {
            run(QString::fromLatin1(command));
            QCOMPARE(fontColour(field()), colour);
        }
    }

    // Qt's line edit cuts text at 32,767 characters unless told otherwise.
    void aLongTextGrowsWithoutLosingItsTail()
    {
        QString text(100'000, QChar(u'щ'));
        text += QStringLiteral("КОНЕЦ");
        field()->setText(text);
        run(QStringLiteral("toLatin"));
        QCOMPARE(field()->text().size(), 300'000 + 6);
        QVERIFY(field()->text().endsWith(QStringLiteral("KONETS")));
        run(QStringLiteral("toCyrillic"));
        QCOMPARE(field()->text(), QString(100'000, QChar(u'щ')) + QStringLiteral("КОНЕЦ"));
    }

    void tabAndActivationSelectTheWholeText()
    {
        QLineEdit* edit = field();
        edit->deselect();
        edit->clearFocus();
        edit->setFocus(Qt::TabFocusReason);
        QCOMPARE(edit->selectedText(), edit->text());
        edit->deselect();
        edit->clearFocus();
        edit->setFocus(Qt::ActiveWindowFocusReason);
        QCOMPARE(edit->selectedText(), edit->text());
        edit->clearFocus();
        edit->deselect();
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(20, 10));
        QVERIFY(edit->hasFocus());
        QCOMPARE(edit->selectedText(), QString());
    }

    void eachButtonRunsItsCommand_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("command");
        for (const Binding& binding : kBindings)
            QTest::newRow(binding.command) << binding.button << binding.command;
    }

    // Disconnecting succeeds only where the connection exists (the form goes after this test).
    void eachButtonRunsItsCommand()
    {
        QFETCH(QString, button);
        QFETCH(QString, command);
        auto* from = form_->findChild<PictureButton*>(button);
        QVERIFY(from);
        const QByteArray slotCode = "1" + command.toLatin1() + "()";
        QVERIFY(QObject::disconnect(from, SIGNAL(clicked()), form_.get(), slotCode.constData()));
        QVERIFY(!QObject::disconnect(from, SIGNAL(clicked()), form_.get(), nullptr));
    }

    // Every connection of the window definition is live: its sender has the signal, the window
    // has the slot, and the one is connected to the other. The command tests show what each slot
    // does.
    void everyBindingOfTheDefinitionIsConnected()
    {
        QFile file(QStringLiteral(VIRALON_MAIN_WINDOW_UI));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        int connections = 0;
        QString sender, signal, slot;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"sender")
                sender = xml.readElementText();
            else if (xml.name() == u"signal" && !sender.isEmpty())
                signal = xml.readElementText();
            else if (xml.name() == u"slot" && !sender.isEmpty()) {
                slot = xml.readElementText();
                QObject* from =
                    sender == u"TForm1" ? form_.get() : form_->findChild<QObject*>(sender);
                QVERIFY2(from, qPrintable(sender));
                const int signalIndex = from->metaObject()->indexOfSignal(qPrintable(signal));
                QVERIFY2(signalIndex >= 0, qPrintable(sender + "." + signal));
                QVERIFY2(form_->metaObject()->indexOfSlot(qPrintable(slot)) >= 0, qPrintable(slot));
                // Disconnecting succeeds only where the connection exists (the form goes
                // after this test).
                const QByteArray signalCode = "2" + signal.toLatin1();
                const QByteArray slotCode = "1" + slot.toLatin1();
                QVERIFY2(QObject::disconnect(from, signalCode.constData(), form_.get(),
                                             slotCode.constData()),
                         qPrintable(sender + "." + signal + " -> " + slot));
                ++connections;
                sender.clear();
            }
        }
        QCOMPARE(connections, 11);
    }

    void theWindowsOwnClickNeedsAPressAndAReleaseOnItsSurface()
    {
        QSignalSpy clicks(form_.get(), &MainWindow::Click);
        // A double click as the window system delivers it: press, release, then the second
        // press as a double-click event, and its release.
        const QPoint surface(3, 40);
        QTest::mouseClick(form_.get(), Qt::LeftButton, {}, surface);
        QMouseEvent second(QEvent::MouseButtonDblClick, surface, form_->mapToGlobal(surface),
                           Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(form_.get(), &second);
        QTest::mouseRelease(form_.get(), Qt::LeftButton, {}, surface);
        QCOMPARE(clicks.count(), 1); // the second press of a double click raises none
        // Far enough apart in time not to make one double click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QTest::mouseClick(form_.get(), Qt::LeftButton, {}, surface);
        QCOMPARE(clicks.count(), 2);
        QTest::mouseClick(field(), Qt::LeftButton);
        QTest::mouseClick(form_->findChild<QWidget*>(QStringLiteral("Panel1")), Qt::LeftButton, {},
                          QPoint(160, 5));
        QTest::mouseClick(form_->findChild<QWidget*>(QStringLiteral("GroupBox1")), Qt::LeftButton,
                          {}, QPoint(5, 5));
        QTest::mouseClick(buttonFor(QStringLiteral("clear")), Qt::LeftButton);
        QCOMPARE(clicks.count(), 2);
    }

    void buttonPicturesHoldNoKeyColour_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("width");
        for (const Binding& binding : kBindings)
            QTest::newRow(binding.command)
                << binding.button << (binding.command == "toCyrillic"sv ? 129 : 125);
    }

    // The colour key would cut exact black or grey out of a button.
    void buttonPicturesHoldNoKeyColour()
    {
        QFETCH(QString, button);
        QFETCH(int, width);
        const QImage strip(QStringLiteral(":/buttons/%1.png").arg(button));
        QVERIFY(!strip.isNull());
        QCOMPARE(strip.size(), QSize(3 * width, 25));
        for (int y = 0; y < strip.height(); ++y) {
            for (int x = 0; x < strip.width(); ++x) {
                const QRgb pixel = strip.pixel(x, y) & 0xFFFFFF;
                QVERIFY2(pixel != 0x000000 && pixel != 0x808080,
                         qPrintable(QStringLiteral("key colour at %1, %2").arg(x).arg(y)));
            }
        }
    }

    // Held down, a button shows its pressed image one pixel right and down; let go, the up
    // image where it was.
    void aHeldButtonShowsItsPressedPictureOffsetByOnePixel()
    {
        PictureButton* clear = buttonFor(QStringLiteral("clear"));
        const auto lettering = [](const QImage& image, QColor colour) {
            QRect box;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (image.pixelColor(x, y) == colour)
                        box |= QRect(x, y, 1, 1);
                }
            }
            return box;
        };
        const QColor blue(0, 0, 255), purple(128, 0, 128);
        const QRect up = lettering(clear->grab().toImage(), blue);
        QVERIFY(!up.isEmpty());
        QTest::mousePress(clear, Qt::LeftButton);
        const QImage held = clear->grab().toImage();
        QTest::mouseRelease(clear, Qt::LeftButton);
        QVERIFY(lettering(held, blue).isEmpty());
        QCOMPARE(lettering(held, purple), up.translated(1, 1));
        QCOMPARE(lettering(clear->grab().toImage(), blue), up);
    }

    void iconIsThirtyTwoPixelsInSixteenColours()
    {
        const QImage icon(QStringLiteral(":/viralon.png"));
        QCOMPARE(icon.size(), QSize(32, 32));
        QVERIFY(icon.colorCount() > 0 && icon.colorCount() <= 16);
        QCOMPARE(icon.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
        QVERIFY(!form_->windowIcon().isNull());
    }

    void errorMessagesEndWithAFullStop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Stream read error"
                                << "Stream read error.";
        QTest::newRow("digit") << "code 42"
                               << "code 42.";
        QTest::newRow("cyrillic") << "Ошибка"
                                  << "Ошибка.";
        QTest::newRow("fullStop") << "Done."
                                  << "Done.";
        QTest::newRow("closingParenthesis") << "(see above)"
                                            << "(see above)";
        QTest::newRow("exclamation") << "Stop!"
                                     << "Stop!";
        QTest::newRow("quote") << "file \"a\""
                               << "file \"a\"";
        QTest::newRow("empty") << ""
                               << "";
    }

    void errorMessagesEndWithAFullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorReport::withFullStop(message), shown);
    }

    // An exception that leaves a handler becomes a box captioned with the application's title,
    // and the program goes on.
    void anErrorInAHandlerIsReportedInABox()
    {
        QApplication::setApplicationName(QStringLiteral("ВИРАЛОН"));
        class Failing : public QObject
        {
        public:
            bool event(QEvent*) override { throw std::runtime_error("Stream read error"); }
        } failing;
        // The box runs its own event loop: read it and press OK from a timer.
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                buttons = box->standardButtons();
                box->button(QMessageBox::Ok)->click();
            }
        });
        closer.start(20);
        QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
        QTRY_VERIFY(!title.isEmpty());
        QCOMPARE(title, QStringLiteral("ВИРАЛОН"));
        QCOMPARE(text, QStringLiteral("Stream read error."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QMessageBox::Ok);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        run(QStringLiteral("toLatin"));
        QVERIFY(field()->text().startsWith(QStringLiteral("S`esh` je")));
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    // The window paints "Prezent.bmp" from the current directory; give it one, so that no
    // error box stands in the way of the commands.
    QTemporaryDir pictureDir;
    QFile picture(pictureDir.filePath(QStringLiteral("Prezent.bmp")));
    if (!picture.open(QIODevice::WriteOnly) ||
        picture.write(bitmapFile(712, 47, QColor(250, 240, 200))) <= 0)
        return 1;
    picture.close();
    QDir::setCurrent(pictureDir.path());
    CommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CommandsTest.moc"
