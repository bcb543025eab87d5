#include "MainWindow.h"

#include "ConversionPass.h"
#include "LineEditField.h"
#include "ProgramState.h"
#include "ui_MainWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>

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

    emit Create();
}

TForm1::~TForm1() = default;

void TForm1::SpeedButton1Click()
{
    viralon::ConversionPass(*field_, viralon::CyrillicToLatin(), viralon::clBlue, gConversionState);
}

void TForm1::SpeedButton2Click()
{
    Edit1->clear();
}

void TForm1::SpeedButton3Click()
{
    viralon::ConversionPass(*field_, viralon::LayoutSwap(), std::nullopt, gConversionState);
}

void TForm1::SpeedButton4Click()
{
    Edit1->selectAll();
    // QLineEdit::paste() deletes the selection even when the clipboard has no text.
    if (!QGuiApplication::clipboard()->text().isEmpty())
        Edit1->paste();
}

void TForm1::SpeedButton5Click()
{
    viralon::ConversionPass(*field_, viralon::LatinToCyrillic(), viralon::clRed, gConversionState);
}

void TForm1::SpeedButton6Click()
{
    Edit1->setText(SavedText);
}

void TForm1::FormCreate()
{
    SavedText = Edit1->text();
}

void TForm1::FormPaint() {}

void TForm1::SpeedButton7Click()
{
    Edit1->copy();
}

void TForm1::SpeedButton8Click()
{
    Edit1->selectAll();
    Edit1->copy();
}

void TForm1::FormClick() {}

void TForm1::paintEvent(QPaintEvent*)
{
    emit Paint();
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

void TForm1::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = surfacePressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    surfacePressed_ = false;
    if (click)
        emit Click();
}
