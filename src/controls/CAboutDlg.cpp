/*
 * Builds the fixed-size About dialog by hand. Each control is placed at coordinates in dialog
 * units, which are turned into pixels from the dialog's font, so the layout scales with the font
 * size. The web button calls the free function OpenMakerWebSite, which opens the address kept in
 * this file, and the OK button accepts the dialog.
 */
#include "controls/CAboutDlg.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "controls/CPictureLabel.h"
#include "qtbase/CDialogUnits.h"
#include "ZephyrcaskProject.h"

namespace {
const char* const kWebAddress = "https://zephyrcask.example.org/";
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDlg"));
    setWindowTitle(QStringLiteral("About Zephyrcask"));
    const CDialogUnits units = CDialogUnits::FromFont(font());
    // 240 by 195 dialog units; every control below is placed inside that area.
    setFixedSize(units.MapSize(240, 195));
    CControlPlacer placer(units);
    // Arguments are x, y, width and height in dialog units, handed on to CControlPlacer.
    const auto place = [&placer](QWidget* control, int x, int y, int width, int height) {
        placer.Place(control, x, y, width, height);
    };

    // Parented to the dialog, like every control here, so Qt deletes them along with it.
    auto* picture = new CPictureLabel(QStringLiteral("143"), this);
    picture->setAccessibleName(QStringLiteral("Zephyrcask"));
    place(picture, 0, 0, 240, 105);
    // The group box is created before the labels drawn over it, so those later siblings stack
    // above it.
    place(new QGroupBox(QStringLiteral("The Zephyrcask project"), this), 0, 110, 118, 85);
    place(new QLabel(QStringLiteral("Zephyrcask Version ") + QString::fromLatin1(kZephyrcaskVersion), this), 141, 111,
          80, 8);
    place(new QLabel(QStringLiteral("The Zephyrcask project"), this), 141, 122, 95, 8);
    place(new QLabel(QStringLiteral("Free software for Linux"), this), 141, 133, 95, 8);
    place(new QLabel(QStringLiteral("Email :"), this), 3, 125, 22, 8);
    place(new QLabel(QStringLiteral("support@zephyrcask.example.org"), this), 10, 137, 102, 8);
    place(new QLabel(QStringLiteral("Website : click button below"), this), 3, 155, 90, 8);

    auto* web = new QPushButton(QStringLiteral("Join the Pack!"), this);
    web->setObjectName(QStringLiteral("webButton"));
    web->setFlat(true);
    // Not auto-default, so Enter goes to the OK button, which is the default.
    web->setAutoDefault(false);
    web->setAccessibleDescription(QStringLiteral("Opens the project's web site"));
    place(web, 23, 170, 56, 18);
    // A free function used as the slot; the clicked signal's checked argument is dropped.
    connect(web, &QPushButton::clicked, this, &OpenMakerWebSite);

    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    place(ok, 196, 177, 40, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void OpenMakerWebSite()
{
    // openUrl hands the address to the desktop's handler, and its result is not checked.
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kWebAddress)));
}
