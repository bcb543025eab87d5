#pragma once

#include "conversion/Colour.h"
#include "window/BackgroundPicture.h"

#include <QFileSystemWatcher>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>

class BevelPanel;
class WindowShape;
class LineEditField;
class PictureButton;
class QGroupBox;
class SelectingLineEdit;

namespace Ui {
class TForm1;
}

// The program's one window: a text field across the top and a black bar of eight picture
// buttons. Its settings and controls come from the window definition (MainWindow.ui), which
// also binds each button's click, and the window's own create, paint and click events, to the
// handlers below.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    SelectingLineEdit* Edit1;
    BevelPanel* Panel1;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    PictureButton* SpeedButton1;
    PictureButton* SpeedButton5;
    PictureButton* SpeedButton3;
    PictureButton* SpeedButton2;
    PictureButton* SpeedButton4;
    PictureButton* SpeedButton6;
    PictureButton* SpeedButton7;
    PictureButton* SpeedButton8;

    // The window's translucency and colour key: constant opacity AlphaBlendValue of 255, and
    // every pixel of exactly TransparentColorValue cut out.
    static constexpr int AlphaBlendValue = 240;
    viralon::Colour TransparentColorValue = viralon::clBlack;

signals:
    // The window's own events, as the window definition binds them.
    void Create();
    void Paint();
    void Click();
    // A right click on the window's surface: the program's settings are wanted.
    void SettingsRequested();

public slots:
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void FormCreate();
    void FormPaint();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void FormClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyLayeredAttributes();
    void scheduleShapeUpdate();
    void updateShape();
    QImage renderedPixels();
    void flushPendingPaste();
    void pasteOverEverything(const QString& text);
    static bool editsTheField(const QEvent& event);
    void reportPictureError(const QString& error);
    void lookAgainAfter(std::chrono::milliseconds wait);
    void watchPicture();

    std::unique_ptr<Ui::TForm1> ui_;
    std::unique_ptr<LineEditField> field_;
    std::unique_ptr<WindowShape> shape_;
    bool surfacePressed_ = false;
    BackgroundPicture picture_{QStringLiteral("Prezent.bmp")};
    QFileSystemWatcher pictureWatcher_;
    QString reportedPictureError_;
    bool lookingAfterBox_ = false; // a look at the picture waits for the open error box
    QTimer settleTimer_;           // a look at a picture file still being written
    bool pastePending_ = false;    // a paste waits for the next turn of the event loop
    bool shapeUpdatePending_ = false;
    bool rendering_ = false;
};

// The one window of the program.
extern TForm1* Form1;
