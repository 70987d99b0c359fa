#include "qtbase/ScaledPicture.h"

#include <array>

namespace {

struct CScale
{
    qreal ratio;
    const char* suffix;
};

constexpr std::array<CScale, 3> kScales = {{{1, ""}, {1.5, "@1.5x"}, {2, "@2x"}}};

// Added as pixmaps, not files: QIcon::addFile would look for an @2x file on its own and add it twice.
QPixmap Load(const QString& name, const CScale& scale)
{
    return QPixmap(QStringLiteral(":/pictures/%1%2.png").arg(name, QString::fromLatin1(scale.suffix)));
}

} // namespace

CScaledPicture::CScaledPicture(const QString& name)
{
    for (const CScale& scale : kScales) {
        const QPixmap picture = Load(name, scale);
        if (scale.ratio == 1 && picture.isNull())
            return;
        m_icon.addPixmap(picture);
        if (scale.ratio == 1)
            m_size = picture.size();
    }
}

QIcon StripPicture(const QString& name, int n, int side)
{
    QIcon icon;
    for (const CScale& scale : kScales) {
        // Sides rounded as the artwork rounds them, and as QIcon rounds the size it asks for.
        const QSize cell = QSize(side, side) * scale.ratio;
        icon.addPixmap(Load(name, scale).copy(cell.width() * n, 0, cell.width(), cell.height()));
    }
    return icon;
}
