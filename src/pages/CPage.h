#pragma once

#include <QWidget>

class CDialogUnits;
class CMessageBoxService;
class CZephyrcaskDoc;

// A tab page: a fixed-size panel laid out in dialog units, whose caption is its tab's label.
class CPage : public QWidget
{
public:
    CPage(const QString& caption, int widthDlu, int heightDlu, CZephyrcaskDoc& doc, CMessageBoxService& messageBoxes,
          const CDialogUnits& units, QWidget* parent);

protected:
    // Places a control at a rectangle given in dialog units.
    void Place(QWidget* control, int x, int y, int width, int height) const;

    CZephyrcaskDoc& m_doc;
    CMessageBoxService& m_messageBoxes;
    const CDialogUnits& m_units;
};
