#include "window/MainWindow.h"

#include "conversion/ConversionPass.h"
#include "platform/Platform.h"
#include "ui_MainWindow.h"
#include "window/Application.h"
#include "window/LineEditField.h"
#include "window/SelectingLineEdit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

// The pictures are compiled into this static library, whose resources are not registered by
// themselves: nothing refers to them before the window definition loads them. (Outside any
// namespace: the macro declares the registering function where it stands.)
static void registerPictures()
{
    Q_INIT_RESOURCE(viralon);
}

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::MainWindow>())
{
    registerPictures();
    ui_->setupUi(this);
    field_ = std::make_unique<LineEditField>(*ui_->Edit1);
    shape_ = Platform::current().windowShape();

    // What a window definition cannot hold:
    // the border: single, minimise box, no maximise box (window flags are no property);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // the outer top-left corner on the screen (the definition places only child widgets).
    move(146, 222);
    // A backend may change the border and frame the client area: after the flags.
    shape_->prepare(*this);
    // At start the field has the focus with its whole text selected, before any activation.
    ui_->Edit1->setFocus(Qt::OtherFocusReason);
    ui_->Edit1->selectAll();
    // The colour key follows what is drawn: every paint of the window or of a control may
    // change which pixels have the key colour. The field repaints for its caret's blink too,
    // which changes no key pixel: it says itself when its look changes. (The filter also sees
    // what edits the field, for the paste waiting its turn.)
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    connect(ui_->Edit1, &SelectingLineEdit::lookChanged, this, &MainWindow::scheduleShapeUpdate);
    applyLayeredAttributes();
    watchPicture();

    emit Create();
}

// The controls outlive this part of the window: once it is gone, what they say must not reach
// its handlers.
MainWindow::~MainWindow()
{
    disconnect(ui_->Edit1, nullptr, this, nullptr);
}

void MainWindow::toLatin()
{
    runConversion(viralon::CyrillicToLatin(), viralon::clBlue);
}

void MainWindow::toCyrillic()
{
    runConversion(viralon::LatinToCyrillic(), viralon::clRed);
}

void MainWindow::swapLayout()
{
    runConversion(viralon::LayoutSwap(), std::nullopt);
}

// The one place the window calls the conversion pass.
void MainWindow::runConversion(const viralon::RuleSet& rules, viralon::MarkingColour colour)
{
    flushPendingPaste();
    viralon::ConversionPass(*field_, rules, colour);
}

void MainWindow::clear()
{
    flushPendingPaste();
    ui_->Edit1->clear();
}

// Pastes join while they wait for their turn: the clicks of a burst that arrive while one
// paste reads the clipboard (a megabyte from another program takes a tenth of a second) and
// sets the text make one more paste, not one each.
void MainWindow::paste()
{
    if (pastePending_)
        return;
    pastePending_ = true;
    QTimer::singleShot(0, this, &MainWindow::flushPendingPaste);
}

// A paste waiting for its turn is done before anything else touches the field, so what comes
// after the click comes after the paste.
void MainWindow::flushPendingPaste()
{
    if (!pastePending_)
        return;
    pastePending_ = false;
    ui_->Edit1->selectAll();
    // The clipboard is read once: an owner that does not answer costs one wait, not one per
    // look. No text (an image, nothing, an empty text) leaves the field as it was.
    const std::optional<QString> text = Platform::current().clipboardText(kClipboardPatience);
    if (!text || text->isEmpty())
        return;
    pasteOverEverything(*text);
}

// What a paste over the whole text leaves: the new text, the caret after it, no selection.
// The line edit's undo history keeps one step per character replaced and per character
// inserted, some 40 bytes a character; a long text is set as a whole instead, which leaves
// nothing to undo but costs nothing to keep.
void MainWindow::pasteOverEverything(const QString& text)
{
    constexpr qsizetype kLongestUndoable = 100'000;
    if (text.size() > kLongestUndoable || ui_->Edit1->text().size() > kLongestUndoable)
        ui_->Edit1->setText(text);
    else
        ui_->Edit1->insert(text);
}

void MainWindow::copySelection()
{
    flushPendingPaste();
    ui_->Edit1->copy();
}

void MainWindow::copyAll()
{
    flushPendingPaste();
    ui_->Edit1->selectAll();
    ui_->Edit1->copy();
}

void MainWindow::restoreSample()
{
    flushPendingPaste();
    ui_->Edit1->setText(sample_);
}

void MainWindow::rememberSample()
{
    sample_ = ui_->Edit1->text();
}

// The picture from "Prezent.bmp" in the current directory, at the client area's top-left
// corner at its own size, behind the controls.
void MainWindow::paintPicture()
{
    const BackgroundPicture::Outcome outcome = picture_.load();
    if (outcome.settlingFor.count() > 0)
        lookAgainAfter(outcome.settlingFor);
    if (!outcome.error.isEmpty()) {
        reportPictureError(outcome.error);
        return;
    }
    reportedPictureError_.clear();
    if (outcome.picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(contentsRect().topLeft(), outcome.picture);
}

// Qt shows an uncovered window from its backing store without a paint: repaint when the
// picture's file appears, changes or goes, so the window shows what reading it gives now.
void MainWindow::watchPicture()
{
    settleTimer_.setSingleShot(true);
    connect(&settleTimer_, &QTimer::timeout, this, [this] { update(); });
    pictureWatcher_.addPath(QDir::currentPath());
    const auto changed = [this] {
        const QString file = QDir::current().absoluteFilePath(QStringLiteral("Prezent.bmp"));
        if (QFileInfo::exists(file) && !pictureWatcher_.files().contains(file))
            pictureWatcher_.addPath(file);
        update();
    };
    connect(&pictureWatcher_, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(&pictureWatcher_, &QFileSystemWatcher::fileChanged, this, changed);
    changed();
}

// The window repaints whenever it is uncovered, and closing the box uncovers it: reporting on
// every paint would bring the box back at once, for ever. A given error is reported once, and
// again only when it changes or after the picture loaded in between.
void MainWindow::reportPictureError(const QString& error)
{
    if (error == reportedPictureError_)
        return;
    // One box at a time: while one is open, look again once it is closed, and report what the
    // picture is then, if it is still an error.
    ErrorReport& report = Application::errorReport();
    if (report.boxOpen()) {
        if (!lookingAfterBox_) {
            lookingAfterBox_ = true;
            report.afterBox([window = QPointer<MainWindow>(this)] {
                if (window) {
                    window->lookingAfterBox_ = false;
                    window->update();
                }
            });
        }
        return;
    }
    reportedPictureError_ = error;
    report.show(error);
}

// A picture file still being written is read once it has settled.
void MainWindow::lookAgainAfter(std::chrono::milliseconds wait)
{
    if (!settleTimer_.isActive())
        settleTimer_.start(wait);
}

void MainWindow::switchColourKey()
{
    colourKey_ = colourKey_ == viralon::clBlack ? viralon::Colour{0x808080} : viralon::clBlack;
    applyLayeredAttributes();
}

void MainWindow::applyLayeredAttributes()
{
    shape_->setLook(*this, kAlphaBlend / 255.0, colourKey_);
    updateShape();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->Edit1) {
        if (editsTheField(*event))
            flushPendingPaste();
    } else if (event->type() == QEvent::Paint) {
        scheduleShapeUpdate();
    }
    return QWidget::eventFilter(watched, event);
}

bool MainWindow::editsTheField(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    // A translucent surface starts clear, and a graphics effect draws the window without the
    // background the system would fill: the window's colour is painted here.
    if (testAttribute(Qt::WA_TranslucentBackground))
        QPainter(this).fillRect(event->rect(), palette().window());
    emit Paint();
    // The surface under the field repaints with the field; the field's own look is its say.
    if (!ui_->Edit1->geometry().contains(event->rect()))
        scheduleShapeUpdate();
}

// Once per turn of the event loop, after the paints: rendering the window from inside a paint
// would paint again, and so for ever.
void MainWindow::scheduleShapeUpdate()
{
    if (rendering_ || shapeUpdatePending_ || !shape_->cutsOut())
        return;
    shapeUpdatePending_ = true;
    QTimer::singleShot(0, this, [this] {
        shapeUpdatePending_ = false;
        updateShape();
    });
}

// The window's own pixels, as they are drawn now (whatever is cut out at the moment), give
// the region that stays.
void MainWindow::updateShape()
{
    shape_->refresh(*this, [this] { return renderedPixels(); });
}

QImage MainWindow::renderedPixels()
{
    QImage pixels(size(), QImage::Format_RGB32);
    rendering_ = true;
    render(&pixels, QPoint(), QRegion(),
           QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    rendering_ = false;
    return pixels;
}

// A click on the window's own surface: a press and a release of the left button on it. The
// controls keep their own presses, so only presses on the bare surface arrive here.
void MainWindow::mousePressEvent(QMouseEvent* event)
{
    surfacePressed_ = event->button() == Qt::LeftButton;
}

// The second press of a double click arrives here and raises no click.
void MainWindow::mouseDoubleClickEvent(QMouseEvent*)
{
    surfacePressed_ = false;
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    emit SettingsRequested();
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = surfacePressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    surfacePressed_ = false;
    if (click)
        emit Click();
}
