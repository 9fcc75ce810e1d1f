// The About window: product name, version, and the site address that opens the product's web page.
#pragma once

#include "platform/shell/WebOpener.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
public:
    // The opener must outlive the window.
    // Becomes the application-wide AboutBox until it is released.
    explicit TAboutBox(shell::WebOpener& opener, QWidget* parent = nullptr);
    ~TAboutBox() override;

    // Shows the window modally until OK or the close button ends it; centred on the screen the first
    // time, then where it was left. Returns the modal result.
    int ShowModal();

    // Opens caption + "/harbel.htm" (cut to 79 characters) through the opener; the window stays open.
    void URLLABELClick(QObject* Sender);

    QFrame* Bevel1;
    QFrame* Panel1;
    QLabel* Image1;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* URLLABEL;
    QFrame* Panel2;
    QPushButton* BitBtn1;

protected:
    // The window has no cancel button: Esc does nothing.
    void keyPressEvent(QKeyEvent* event) override;

private:
    shell::WebOpener& opener_;
    bool placed_ = false;
};

// The application-wide reference to the About window.
extern TAboutBox* AboutBox;
