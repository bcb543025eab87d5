#pragma once

#include "window/ErrorReport.h"

#include <QApplication>

// The application object. An exception that leaves an event handler is caught here, before it
// can travel through Qt's own frames, and shown in the error report; the program goes on.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The running application's error report: one for the whole program, so that at most one
    // box is open at a time, whoever reports.
    static ErrorReport& errorReport();

private:
    ErrorReport errorReport_;
};
