#pragma once

class QDialog;
class QDialogButtonBox;
class QPushButton;

// The O&K and &Cancel of a dialog laid out by Qt, named for tests and screen readers: OK is the default
// button, Cancel rejects the dialog. Connecting OK is the dialog's own.
struct COkCancelButtons
{
    QDialogButtonBox* pBox;
    QPushButton* pOk;
};

COkCancelButtons MakeOkCancelButtons(QDialog* dialog);
