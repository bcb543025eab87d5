#pragma once

#include <QObject>
#include <QSize>

class QWidget;

// Keeps a top-level window at one size on Wayland. Qt bounds its own geometry by the largest
// size it announces, and a compositor may still configure the window maximised or full screen
// (a key binding does): a surface held to its size then contradicts that state, which ends the
// connection with a protocol error. So Qt is left unbounded, the one size is announced to the
// compositor directly, and a maximised or full-screen window is set back to normal at once.
class OneSizeToplevel : public QObject
{
    Q_OBJECT

public:
    OneSizeToplevel(QWidget& window, QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void announceSize();

    QWidget& window_;
    QSize size_;
};
