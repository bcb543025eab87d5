#pragma once

#include <QLineEdit>

// A one-line field that selects its whole text whenever it receives the focus other than by
// a mouse click: by Tab, when its window is activated, at start.
class SelectingLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit SelectingLineEdit(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
};
