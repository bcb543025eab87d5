#include "window/Application.h"

#include <exception>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        errorReport_.show(QString::fromUtf8(error.what()));
    } catch (...) {
        errorReport_.show(QStringLiteral("Unknown error"));
    }
    return false;
}

ErrorReport& Application::errorReport()
{
    auto* application = qobject_cast<Application*>(QCoreApplication::instance());
    Q_ASSERT(application);
    return application->errorReport_;
}
