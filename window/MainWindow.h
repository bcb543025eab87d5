#pragma once

#include "conversion/Colour.h"
#include "window/BackgroundPicture.h"

#include <QFileSystemWatcher>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>

class WindowShape;
class LineEditField;

namespace viralon {
class RuleSet;
}

namespace Ui {
class MainWindow;
}

// The program's one window: a text field across the top and a black bar of eight picture
// buttons. Its settings and controls come from the window definition (MainWindow.ui), which
// also binds each button's click, and the window's own create, paint and click events, to the
// slots below. Its controls keep the definition's object names (the window is "TForm1", the
// field "Edit1", the buttons "SpeedButton1" to "SpeedButton8"): tools find them by those.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The colour the window cuts out: every pixel of exactly this colour is a hole.
    viralon::Colour colourKey() const { return colourKey_; }

signals:
    // The window's own events, as the window definition binds them.
    void Create();
    void Paint();
    void Click();
    // A right click on the window's surface: the program's settings are wanted.
    void SettingsRequested();

private slots:
    // The buttons' commands.
    void toLatin();
    void toCyrillic();
    void swapLayout();
    void clear();
    void paste();
    void copySelection();
    void copyAll();
    void restoreSample();
    // The window's own events.
    void rememberSample();
    void paintPicture();
    void switchColourKey();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Constant opacity of 240 out of 255.
    static constexpr int kAlphaBlend = 240;

    void runConversion(const viralon::RuleSet& rules, viralon::MarkingColour colour);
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

    std::unique_ptr<Ui::MainWindow> ui_;
    std::unique_ptr<LineEditField> field_;
    std::unique_ptr<WindowShape> shape_;
    QString sample_; // the field's text when the window was created: restore brings it back
    viralon::Colour colourKey_ = viralon::clBlack;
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
