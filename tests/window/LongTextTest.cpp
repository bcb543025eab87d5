// The field with a long text, drawn and pointed at through its own view, beside a plain Qt
// line edit given the same text and the same steps (offscreen platform): what it shows and
// where a click lands must be the same.

#include "window/SelectingLineEdit.h"

#include <QApplication>
#include <QImage>
#include <QStyleHints>
#include <QTest>

#include <functional>
#include <memory>

namespace {

QString russianText(int characters)
{
    const QString piece =
        QStringLiteral("Съешь же ещё этих мягких французских булок [Viralon] — да выпей чаю. ");
    QString text;
    while (text.size() < characters)
        text += piece;
    text.truncate(characters);
    return text;
}

using Step = std::function<void(QLineEdit&)>;

} // namespace

class LongTextTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window_;
    SelectingLineEdit* field_ = nullptr;
    QLineEdit* plain_ = nullptr;

    // Both edits take the same step; Qt keeps its scroll position from paint to paint, so
    // each step is followed by a paint of both.
    void both(const Step& step)
    {
        for (QLineEdit* edit : {static_cast<QLineEdit*>(field_), plain_}) {
            step(*edit);
            edit->grab();
        }
    }

    static void setUp(QLineEdit& edit, int x)
    {
        edit.setGeometry(x, 8, 697, 27);
        edit.setMaxLength(std::numeric_limits<int>::max());
        QFont font(QStringLiteral("Informal Roman"));
        font.setPixelSize(16);
        font.setBold(true);
        // Qt places each glyph at its fraction of a pixel from the text's very start, the view
        // from the start of the stretch it lays out, and the rasteriser draws a glyph a little
        // differently at each fraction. Fully hinted glyphs stand on whole pixels: the pictures
        // can then be compared pixel for pixel.
        font.setHintingPreference(QFont::PreferFullHinting);
        edit.setFont(font);
        // Neither takes the focus: the pictures then have no caret and no focus frame.
        edit.setFocusPolicy(Qt::NoFocus);
    }

private slots:
    void init()
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(712, 80);
        field_ = new SelectingLineEdit(window_.get());
        plain_ = new QLineEdit(window_.get());
        setUp(*field_, 8);
        setUp(*plain_, 8);
        plain_->move(8, 40);
        window_->show();
    }

    void cleanup() { window_.reset(); }

    // Steps taken on both edits, then the two pictures compared pixel for pixel.
    void looksAsQtsOwn_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<Step>>("steps");
        const auto home = [](QLineEdit& e) { e.home(false); };
        const auto end = [](QLineEdit& e) { e.end(false); };
        const auto to = [](int position) {
            return Step([position](QLineEdit& e) { e.setCursorPosition(position); });
        };
        const auto back = [](int characters) {
            return Step([characters](QLineEdit& e) { e.cursorBackward(false, characters); });
        };
        const auto select = [](int start, int length) {
            return Step([start, length](QLineEdit& e) { e.setSelection(start, length); });
        };
        QTest::newRow("newTextCaretAtItsEnd") << 30'000 << QList<Step>{};
        QTest::newRow("home") << 30'000 << QList<Step>{home};
        QTest::newRow("homeThenAFewRight") << 30'000 << QList<Step>{home, to(25)};
        QTest::newRow("backPastTheLeftEdge") << 30'000 << QList<Step>{back(300)};
        QTest::newRow("backWithinTheView") << 30'000 << QList<Step>{back(20)};
        QTest::newRow("middleThenRightPastTheEdge")
            << 30'000 << QList<Step>{to(15'000), to(15'400)};
        QTest::newRow("allSelected") << 30'000 << QList<Step>{[](QLineEdit& e) { e.selectAll(); }};
        QTest::newRow("selectionAcrossTheView") << 30'000 << QList<Step>{home, select(10, 50)};
        QTest::newRow("selectionBackwards") << 30'000 << QList<Step>{select(20'000, -40)};
        QTest::newRow("twoHundredThousand") << 200'000 << QList<Step>{home, end, back(500)};
    }

    void looksAsQtsOwn()
    {
        QFETCH(int, length);
        QFETCH(QList<Step>, steps);
        const QString text = russianText(length);
        both([&](QLineEdit& e) { e.setText(text); });
        for (const Step& step : steps)
            both(step);
        QVERIFY(field_->isLong());
        const QImage field = field_->grab().toImage();
        const QImage plain = plain_->grab().toImage();
        if (field != plain) {
            field.save(QStringLiteral("long-text-field.png"));
            plain.save(QStringLiteral("long-text-qt.png"));
        }
        QVERIFY2(field == plain, "the pictures differ; see long-text-*.png");
    }

    // A click, a double click and a drag land where they land on Qt's own line edit.
    void pointsAsQtsOwn_data()
    {
        QTest::addColumn<int>("x");
        for (const int x : {0, 3, 40, 101, 350, 600, 690, 696})
            QTest::addRow("x=%d", x) << x;
    }

    void pointsAsQtsOwn()
    {
        QFETCH(int, x);
        const QString text = russianText(50'000);
        both([&](QLineEdit& e) { e.setText(text); });
        both([](QLineEdit& e) { e.cursorBackward(false, 1000); });
        const QPoint at(x, 13);

        both([&](QLineEdit& e) { QTest::mouseClick(&e, Qt::LeftButton, {}, at); });
        QCOMPARE(field_->cursorPosition(), plain_->cursorPosition());

        both([&](QLineEdit& e) { QTest::mouseDClick(&e, Qt::LeftButton, {}, at); });
        QCOMPARE(field_->selectedText(), plain_->selectedText());
        QCOMPARE(field_->selectionStart(), plain_->selectionStart());

        both([&](QLineEdit& e) {
            QTest::mouseClick(&e, Qt::LeftButton, {}, QPoint(200, 13));
            QTest::mouseClick(&e, Qt::LeftButton, Qt::ShiftModifier, at);
        });
        QCOMPARE(field_->selectionStart(), plain_->selectionStart());
        QCOMPARE(field_->selectedText().size(), plain_->selectedText().size());
    }

    // Far into a million characters Qt's own line edit draws its text a few words away from
    // where its caret is; the view shows what is at the caret. With the caret gone back past
    // the left edge, the field shows what a line edit holding only the rest of the text shows.
    void showsWhatIsAtTheCaretFarIntoAMillionCharacters_data()
    {
        QTest::addColumn<int>("caret");
        QTest::newRow("nearTheEnd") << 999'500;
        QTest::newRow("middle") << 500'003;
        QTest::newRow("nearTheStart") << 1'000;
    }

    void showsWhatIsAtTheCaretFarIntoAMillionCharacters()
    {
        QFETCH(int, caret);
        const QString text = russianText(1'000'000);
        field_->setText(text);
        field_->grab();
        field_->setCursorPosition(caret + 300);
        field_->grab();
        field_->setCursorPosition(caret);
        plain_->setText(text.mid(caret));
        plain_->setCursorPosition(0);
        // Only the margins differ: the field shows there the ends of the glyphs before the caret.
        const QRect inside = field_->rect().adjusted(6, 0, -6, 0);
        QVERIFY(field_->grab(inside).toImage() == plain_->grab(inside).toImage());
    }

    // The caret of a long text blinks: shown, gone, shown again.
    void theCaretBlinks()
    {
        field_->setText(russianText(50'000));
        field_->setCursorPosition(49'900);
        field_->setFocusPolicy(Qt::StrongFocus);
        window_->activateWindow();
        field_->setFocus();
        QTRY_VERIFY(field_->hasFocus());
        const QImage first = field_->grab().toImage();
        QTRY_VERIFY2(field_->grab().toImage() != first, "the caret never went");
        QTRY_VERIFY2(field_->grab().toImage() == first, "the caret never came back");
    }

    // The view follows the caret from place to place as Qt's does.
    void followsTheCaretAsQtsOwnDoes()
    {
        const QString text = russianText(200'000);
        both([&](QLineEdit& e) { e.setText(text); });
        for (const int position : {0, 199'999, 100'000, 100'010, 99'000, 200'000, 3}) {
            both([&](QLineEdit& e) { e.setCursorPosition(position); });
            QVERIFY2(field_->grab().toImage() == plain_->grab().toImage(),
                     qPrintable(QStringLiteral("caret at %1").arg(position)));
        }
    }
};

QTEST_MAIN(LongTextTest)
#include "LongTextTest.moc"
