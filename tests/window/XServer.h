#pragma once

#include <string>

// A private X server (Xvfb) for one test program: started on a display number it picks itself,
// and ended when this goes. CI has no display of its own.
class XServer
{
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when Xvfb could not be started.
    const std::string& display() const { return display_; }
    const std::string& failure() const { return failure_; }

private:
    int pid_ = -1;
    std::string display_;
    std::string failure_;
};
