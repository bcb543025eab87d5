#include "platform/wayland/TitleStrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWindow>

namespace {

constexpr int kButtonSize = 22;
constexpr int kGap = 2;
constexpr int kCaptionIndent = 8;

} // namespace

TitleStrip::TitleStrip(QWidget& window) : QWidget(&window)
{
    setObjectName(QStringLiteral("TitleStrip"));
    setGeometry(0, 0, window.width(), kHeight);
    minimise_ = addButton(QStringLiteral("MinimiseButton"), QStringLiteral("–"),
                          QStringLiteral("Minimise"));
    close_ = addButton(QStringLiteral("CloseButton"), QStringLiteral("✕"), QStringLiteral("Close"));
    connect(minimise_, &QToolButton::clicked, &window, &QWidget::showMinimized);
    connect(close_, &QToolButton::clicked, &window, &QWidget::close);
    connect(&window, &QWidget::windowTitleChanged, this, qOverload<>(&QWidget::update));
    placeButtons();
}

QToolButton* TitleStrip::addButton(const QString& name, const QString& glyph, const QString& tip)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(glyph);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(kButtonSize, kButtonSize);
    return button;
}

void TitleStrip::placeButtons()
{
    const int top = (kHeight - kButtonSize) / 2;
    close_->move(width() - kGap - kButtonSize, top);
    minimise_->move(close_->x() - kGap - kButtonSize, top);
}

void TitleStrip::resizeEvent(QResizeEvent*)
{
    placeButtons();
}

void TitleStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QRect caption(kCaptionIndent, 0, minimise_->x() - 2 * kCaptionIndent, height());
    painter.setPen(palette().windowText().color());
    painter.drawText(
        caption, Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(window()->windowTitle(), Qt::ElideRight, caption.width()));
}

// The compositor moves the window: a client cannot place itself on Wayland.
void TitleStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && window()->windowHandle() != nullptr)
        window()->windowHandle()->startSystemMove();
    event->accept();
}
