#pragma once

#include <QLabel>

#include "qtbase/ScaledPicture.h"

// A label that shows one of the program's pictures (see CScaledPicture), taken for the screen's scale
// each time it is painted, so it stays sharp on whatever screen the window is on. It is as large, and
// draws where, a label holding the 1x picture would.
class CPictureLabel final : public QLabel
{
public:
    CPictureLabel(const QString& name, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CScaledPicture m_picture;
};
