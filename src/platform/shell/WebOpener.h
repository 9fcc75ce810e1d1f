// Opening a web page in the desktop's browser.
#pragma once

#include <QString>

namespace shell {

// Contract:
// - open(address) hands the page to the desktop's browser and returns without waiting for it.
// - The address carries no scheme ("host/page"); it is opened as an http address.
// - The outcome is not reported: without a browser the call simply has no visible effect.
class WebOpener {
public:
    virtual ~WebOpener() = default;
    virtual void open(const QString& address) = 0;
};

// The desktop's browser through QDesktopServices.
class QtWebOpener final : public WebOpener {
public:
    void open(const QString& address) override;
};

}  // namespace shell
