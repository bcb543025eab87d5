// A program for the shortcut tests to convert text in: one Qt text field, a line or a
// multi-line edit, in a window of the given title. It writes the field's text and its selected
// text to files on every change, so a test reads what a user would see.
//
//   viralon-text-target TITLE REPORT [--multiline] [--steal-focus-on-copy | --late-copy]
//                       [--terminal-in-helper]
//
// With --steal-focus-on-copy, a Ctrl+C in the field moves the focus to a second window of the
// program, as a user would switch windows in the middle of an action. --late-copy does too, and
// copies only 600 ms later, as a busy program would; it writes REPORT.copied then. With
// --terminal-in-helper, a helper process of the program holds a pseudo-terminal, as an editor's
// terminal panel may run.

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>

#include <fcntl.h>
#include <functional>
#include <stdlib.h>
#include <unistd.h>

namespace {

void writeFile(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.commit();
    }
}

class CopyWatch : public QObject
{
public:
    CopyWatch(QWidget* other, std::function<void()> lateCopy)
        : other_(other), lateCopy_(std::move(lateCopy))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            QTimer::singleShot(0, other_, [other = other_] {
                other->show();
                other->activateWindow();
            });
            if (lateCopy_) {
                QTimer::singleShot(600, other_, lateCopy_);
                return true;
            }
        }
        return false;
    }

private:
    QWidget* other_;
    std::function<void()> lateCopy_;
};

} // namespace

// Holds a pseudo-terminal's master open until the program that started it has gone (and with
// it the other end of standard input).
int holdTerminal()
{
    if (::posix_openpt(O_RDWR | O_NOCTTY) < 0)
        return 1;
    (void)!::write(STDOUT_FILENO, "ready\n", 6);
    char ignored;
    while (::read(STDIN_FILENO, &ignored, 1) > 0) {
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 2 && QByteArray(argv[1]) == "--hold-terminal")
        return holdTerminal();
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3)
        return 2;
    const QString title = arguments[1];
    const QString reportFile = arguments[2];
    const bool multiline = arguments.contains(QStringLiteral("--multiline"));

    QWidget* field = nullptr;
    std::function<QString()> text;
    std::function<QString()> selected;
    // Written once the field settles, as a caret stepping over a long text would otherwise
    // write the whole file at every step.
    QTimer report;
    report.setSingleShot(true);
    report.setInterval(5);
    QObject::connect(&report, &QTimer::timeout, [&] {
        writeFile(reportFile, text());
        writeFile(reportFile + ".selection", selected());
    });
    const auto changed = [&report] { report.start(); };
    if (multiline) {
        auto* edit = new QPlainTextEdit;
        field = edit;
        text = [edit] { return edit->toPlainText(); };
        selected = [edit] {
            return edit->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
        };
        QObject::connect(edit, &QPlainTextEdit::textChanged, changed);
        QObject::connect(edit, &QPlainTextEdit::selectionChanged, changed);
    } else {
        auto* edit = new QLineEdit;
        edit->setMaxLength(1 << 24);
        field = edit;
        text = [edit] { return edit->text(); };
        selected = [edit] { return edit->selectedText(); };
        QObject::connect(edit, &QLineEdit::textChanged, changed);
        QObject::connect(edit, &QLineEdit::selectionChanged, changed);
    }
    field->setWindowTitle(title);
    field->resize(600, multiline ? 300 : 40);
    field->move(50, 50);

    QLineEdit other;
    other.setWindowTitle(title + QStringLiteral("-other"));
    other.move(50, 450);
    const bool lateCopy = arguments.contains(QStringLiteral("--late-copy"));
    CopyWatch watch(
        &other, !lateCopy ? std::function<void()>() : [&] {
            QGuiApplication::clipboard()->setText(selected());
            writeFile(reportFile + ".copied", selected());
        });
    if (lateCopy || arguments.contains(QStringLiteral("--steal-focus-on-copy")))
        field->installEventFilter(&watch);

    QProcess terminal;
    if (arguments.contains(QStringLiteral("--terminal-in-helper"))) {
        terminal.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--hold-terminal")});
        if (!terminal.waitForReadyRead(5000))
            return 1;
    }

    writeFile(reportFile, QString());
    writeFile(reportFile + ".selection", QString());
    field->show();
    const int status = QApplication::exec();
    delete field;
    return status;
}
