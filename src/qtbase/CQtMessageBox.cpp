/*
 * Shows the program's message boxes as CMessageBoxDialog. The type bits are mapped to an icon and
 * to either Yes/No or OK buttons, and the button pressed is mapped to IDYES, IDNO or IDOK.
 */
#include "qtbase/CQtMessageBox.h"

#include <QApplication>

#include "qtbase/CMessageBoxDialog.h"
#include "qtbase/QtText.h"

namespace {

QMessageBox::Icon IconOf(unsigned type)
{
    // Only the icon bits are compared; any other icon value shows no icon.
    switch (type & MB_ICONMASK) {
    case MB_ICONSTOP:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int CQtMessageBox::Show(const std::string& caption, const std::string& text, unsigned type)
{
    return ShowWithDetails(caption, text, std::string(), type);
}

int CQtMessageBox::ShowWithDetails(const std::string& caption, const std::string& text, const std::string& details,
                                   unsigned type)
{
    // The box is owned by the active window; with none active, it is owned by the fallback given
    // at construction or by SetFallbackOwner.
    QWidget* owner = QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : m_pFallbackOwner;
    CMessageBoxDialog box(IconOf(type), ToQt(caption), ToQt(text), ToQt(details), owner);
    box.setObjectName(QStringLiteral("messageBox"));
    if ((type & MB_TYPEMASK) == MB_YESNO) {
        // Yes is the default, as in the platform's own Yes/No questions: Enter answers it.
        box.setDefaultButton(box.addButton(QMessageBox::Yes));
        box.addButton(QMessageBox::No);
        // Any close other than Yes counts as IDNO.
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    box.addButton(QMessageBox::Ok);
    box.exec();
    // IDOK whatever closed the box.
    return IDOK;
}
