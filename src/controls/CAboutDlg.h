#pragma once

#include <QDialog>

// The About box: the product picture, name and version, how to reach the makers, and a button that
// opens the project's web site.
class CAboutDlg final : public QDialog
{
public:
    explicit CAboutDlg(QWidget* parent);
};

// Opens the project's web site with the desktop's URL handler.
void OpenMakerWebSite();
