#pragma once

#include <QAbstractButton>

#include "qtbase/ScaledPicture.h"

// A picture button: flat while the pointer is away, raised while it is over the button or the button
// has the focus, sunken while the left button is down; it shows its hot picture while hot or focused
// and its disabled picture while disabled, each drawn for the screen's scale, and a dotted ring while it
// has the focus. It follows the pointer itself and reports a click to its parent (clicked()) on each
// left-button release over it; Space clicks it too.
class CFlatBitmapButton final : public QAbstractButton
{
public:
    enum EFrame
    {
        kFlat = 0,
        kSunken = 1,
        kRaised = 2
    };
    enum class EPicture
    {
        None,
        Normal,
        Hot,
        Disabled
    };

    explicit CFlatBitmapButton(QWidget* parent);

    // Loads the pictures by resource name (":/pictures/<id>.png", at each scale: see CScaledPicture); 0
    // for the hot or disabled id means there is none. Returns false, and stops, at the first that cannot
    // be loaded.
    bool LoadBitmaps(unsigned idNormal, unsigned idHot, unsigned idDisabled);

    int Frame() const { return m_nFrame; }
    bool IsHot() const { return m_bHot; }
    bool IsPressed() const { return m_bPressed; }
    bool IsFocused() const { return m_bFocused; }
    bool IsTracking() const { return m_bTracking; }
    // The picture drawn now, and where its top-left corner goes.
    EPicture CurrentPicture() const;
    QPoint PictureOrigin() const;
    // Where the dotted focus ring is drawn while the button has the focus.
    QRect FocusRing() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const CScaledPicture* Picture(EPicture picture) const;
    QRect ContentRect() const;
    void Redraw();
    void StopFollowingThePointer();

    bool m_bHot = false;
    CScaledPicture m_bmpNormal;
    CScaledPicture m_bmpHot;
    CScaledPicture m_bmpDisabled;
    bool m_bDisabled = false;
    bool m_bFocused = false;
    bool m_bPressed = false;
    int m_nFrame = kFlat;
    bool m_bTracking = false;
};
