// The image control: a picture drawn unscaled from the control's top-left corner.
#pragma once

#include <QIcon>
#include <QLabel>

namespace vcl {

// Drawn from the picture's pixels for the device pixel ratio of the screen it shows on, so that it keeps
// its size and stays sharp on a high-density screen. As a label it holds the 1x picture.
class TImage : public QLabel {
public:
    explicit TImage(QWidget* parent = nullptr);

    const QIcon& Picture() const { return picture_; }
    // The picture and its size at 1x.
    void SetPicture(const QIcon& picture, QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon picture_;
};

}  // namespace vcl
