#pragma once

#include <QFrame>
#include <QString>

// A panel with a bevelled frame and a caption centred on it (which the controls on the panel
// may hide). It keeps the mouse presses on its surface, so they never reach the window below.
class BevelPanel : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    explicit BevelPanel(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};
