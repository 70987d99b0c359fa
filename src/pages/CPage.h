#pragma once

#include <QWidget>

#include "qtbase/CDialogUnits.h"

class CMessageBoxService;
class COpenedProfile;
class CZephyrcaskDoc;

// A tab page: a fixed-size panel laid out in dialog units, whose caption is its tab's label.
class CPage : public QWidget
{
public:
    CPage(const QString& caption, int widthDlu, int heightDlu, CZephyrcaskDoc& doc, COpenedProfile& opened,
          CMessageBoxService& messageBoxes, const CDialogUnits& units, QWidget* parent);

protected:
    // Places a control at a rectangle given in dialog units; the page's controls are placed in their
    // template order, which is also their stacking and tab order.
    void Place(QWidget* control, int x, int y, int width, int height) { m_placer.Place(control, x, y, width, height); }

    CZephyrcaskDoc& m_doc;
    COpenedProfile& m_opened;
    CMessageBoxService& m_messageBoxes;
    const CDialogUnits& m_units;

private:
    CControlPlacer m_placer;
};
