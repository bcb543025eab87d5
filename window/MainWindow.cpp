#include "window/MainWindow.h"

#include "conversion/ConversionPass.h"
#include "platform/Platform.h"
#include "window/ErrorReport.h"

#include "ui_MainWindow.h"
#include "window/LineEditField.h"
#include "window/ProgramState.h"
#include "window/SelectingLineEdit.h"
#include <QPointer>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

TForm1* Form1 = nullptr;

// The pictures are compiled into this static library, whose resources are not registered by
// themselves: nothing refers to them before the window definition loads them. (Outside any
// namespace: the macro declares the registering function where it stands.)
static void registerPictures()
{
    Q_INIT_RESOURCE(viralon);
}

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TForm1>())
{
    registerPictures();
    ui_->setupUi(this);
    Edit1 = ui_->Edit1;
    Panel1 = ui_->Panel1;
    GroupBox1 = ui_->GroupBox1;
    GroupBox2 = ui_->GroupBox2;
    SpeedButton1 = ui_->SpeedButton1;
    SpeedButton5 = ui_->SpeedButton5;
    SpeedButton3 = ui_->SpeedButton3;
    SpeedButton2 = ui_->SpeedButton2;
    SpeedButton4 = ui_->SpeedButton4;
    SpeedButton6 = ui_->SpeedButton6;
    SpeedButton7 = ui_->SpeedButton7;
    SpeedButton8 = ui_->SpeedButton8;
    field_ = std::make_unique<LineEditField>(*Edit1);
    shape_ = Platform::current().windowShape();
    shape_->prepare(*this);

    // What a window definition cannot hold:
    // the border: single, minimise box, no maximise box (window flags are no property);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // the outer top-left corner on the screen (the definition places only child widgets).
    move(146, 222);
    // At start the field has the focus with its whole text selected, before any activation.
    Edit1->setFocus(Qt::OtherFocusReason);
    Edit1->selectAll();
    // The colour key follows what is drawn: every paint of the window or of a control may
    // change which pixels have the key colour. The field repaints for its caret's blink too,
    // which changes no key pixel: it says itself when its look changes. (The filter also sees
    // what edits the field, for the paste waiting its turn.)
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    connect(Edit1, &SelectingLineEdit::lookChanged, this, &TForm1::scheduleShapeUpdate);
    applyLayeredAttributes();
    watchPicture();

    emit Create();
}

// The controls outlive this part of the window: once it is gone, what they say must not reach
// its handlers.
TForm1::~TForm1()
{
    disconnect(Edit1, nullptr, this, nullptr);
}

void TForm1::SpeedButton1Click()
{
    flushPendingPaste();
    viralon::ConversionPass(*field_, viralon::CyrillicToLatin(), viralon::clBlue);
}

void TForm1::SpeedButton2Click()
{
    flushPendingPaste();
    Edit1->clear();
}

void TForm1::SpeedButton3Click()
{
    flushPendingPaste();
    viralon::ConversionPass(*field_, viralon::LayoutSwap(), std::nullopt);
}

// Pastes join while they wait for their turn: the clicks of a burst that arrive while one
// paste reads the clipboard (a megabyte from another program takes a tenth of a second) and
// sets the text make one more paste, not one each.
void TForm1::SpeedButton4Click()
{
    if (pastePending_)
        return;
    pastePending_ = true;
    QTimer::singleShot(0, this, &TForm1::flushPendingPaste);
}

// A paste waiting for its turn is done before anything else touches the field, so what comes
// after the click comes after the paste.
void TForm1::flushPendingPaste()
{
    if (!pastePending_)
        return;
    pastePending_ = false;
    Edit1->selectAll();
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
void TForm1::pasteOverEverything(const QString& text)
{
    constexpr qsizetype kLongestUndoable = 100'000;
    if (text.size() > kLongestUndoable || Edit1->text().size() > kLongestUndoable)
        Edit1->setText(text);
    else
        Edit1->insert(text);
}

void TForm1::SpeedButton5Click()
{
    flushPendingPaste();
    viralon::ConversionPass(*field_, viralon::LatinToCyrillic(), viralon::clRed);
}

void TForm1::SpeedButton6Click()
{
    flushPendingPaste();
    Edit1->setText(SavedText);
}

void TForm1::FormCreate()
{
    SavedText = Edit1->text();
}

// The picture from "Prezent.bmp" in the current directory, at the window's top-left corner at
// its own size, behind the controls.
void TForm1::FormPaint()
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
    painter.drawPixmap(0, 0, outcome.picture);
}

// Qt shows an uncovered window from its backing store without a paint: repaint when the
// picture's file appears, changes or goes, so the window shows what reading it gives now.
void TForm1::watchPicture()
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
void TForm1::reportPictureError(const QString& error)
{
    if (error == reportedPictureError_)
        return;
    // One box at a time: while one is open, look again once it is closed, and report what the
    // picture is then, if it is still an error.
    if (ErrorReport::boxOpen()) {
        if (!lookingAfterBox_) {
            lookingAfterBox_ = true;
            ErrorReport::afterBox([window = QPointer<TForm1>(this)] {
                if (window) {
                    window->lookingAfterBox_ = false;
                    window->update();
                }
            });
        }
        return;
    }
    reportedPictureError_ = error;
    ErrorReport::show(error);
}

// A picture file still being written is read once it has settled.
void TForm1::lookAgainAfter(std::chrono::milliseconds wait)
{
    if (!settleTimer_.isActive())
        settleTimer_.start(wait);
}

void TForm1::SpeedButton7Click()
{
    flushPendingPaste();
    Edit1->copy();
}

void TForm1::SpeedButton8Click()
{
    flushPendingPaste();
    Edit1->selectAll();
    Edit1->copy();
}

void TForm1::FormClick()
{
    TransparentColorValue =
        TransparentColorValue == viralon::clBlack ? viralon::Colour{0x808080} : viralon::clBlack;
    applyLayeredAttributes();
}

void TForm1::applyLayeredAttributes()
{
    shape_->setLook(*this, AlphaBlendValue / 255.0, TransparentColorValue);
    updateShape();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1) {
        if (editsTheField(*event))
            flushPendingPaste();
    } else if (event->type() == QEvent::Paint) {
        scheduleShapeUpdate();
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm1::editsTheField(const QEvent& event)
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

void TForm1::paintEvent(QPaintEvent* event)
{
    // A translucent surface starts clear, and a graphics effect draws the window without the
    // background the system would fill: the window's colour is painted here.
    if (testAttribute(Qt::WA_TranslucentBackground))
        QPainter(this).fillRect(event->rect(), palette().window());
    emit Paint();
    // The surface under the field repaints with the field; the field's own look is its say.
    if (!Edit1->geometry().contains(event->rect()))
        scheduleShapeUpdate();
}

// Once per turn of the event loop, after the paints: rendering the window from inside a paint
// would paint again, and so for ever.
void TForm1::scheduleShapeUpdate()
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
void TForm1::updateShape()
{
    shape_->refresh(*this, [this] { return renderedPixels(); });
}

QImage TForm1::renderedPixels()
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
void TForm1::mousePressEvent(QMouseEvent* event)
{
    surfacePressed_ = event->button() == Qt::LeftButton;
}

// The second press of a double click arrives here and raises no click.
void TForm1::mouseDoubleClickEvent(QMouseEvent*)
{
    surfacePressed_ = false;
}

void TForm1::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    emit SettingsRequested();
}

void TForm1::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = surfacePressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    surfacePressed_ = false;
    if (click)
        emit Click();
}
