/*
 * Builds a QIcon whose engine gets its pixmap from a callback, one per device pixel ratio, and
 * leaves the rest to an ordinary QIcon around that pixmap. Drawing passes on the ratio of the
 * painter's device, while size queries and the null check use the 1x picture. Each picture is made
 * on first request and kept as long as the engine.
 */
#include "platform/vcl/ScaledIcon.h"

#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>

#include <utility>
#include <vector>

namespace vcl {
namespace {

class ScaledIconEngine final : public QIconEngine {
public:
    explicit ScaledIconEngine(PictureAtScale picture) : picture_(std::move(picture)) {}

    QIconEngine* clone() const override { return new ScaledIconEngine(*this); }

    // Sizes come in device pixels.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The size already counts device pixels, so the inner icon gets ratio 1.0; passing the
        // scale on would apply it twice.
        return at(scale).pixmap(size, 1.0, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        at(painter->device()->devicePixelRatio()).paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return at(1.0).actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return at(1.0).availableSizes(mode, state);
    }
    bool isNull() override { return at(1.0).isNull(); }

private:
    // One picture per ratio, kept: the same pixmap drawn again finds Qt's cache of what it made from it.
    const QIcon& at(qreal scale)
    {
        for (const auto& [made, icon] : made_)
            if (made == scale)
                return icon;
        // The reference points into the vector and holds only until another ratio is added, so
        // callers use it at once.
        return made_.emplace_back(scale, QIcon(picture_(scale))).second;
    }

    PictureAtScale picture_;
    std::vector<std::pair<qreal, QIcon>> made_;
};

}  // namespace

QIcon scaledIcon(PictureAtScale picture)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new ScaledIconEngine(std::move(picture)));
}

}  // namespace vcl
