#pragma once

#include <QDialog>

class QLineEdit;

// Asks for what ssh asks for (a password, a key's passphrase) with ssh's own prompt, the answer typed
// unseen. What is typed is handed to ssh alone: never kept, never written anywhere else.
class CPasswordDlg final : public QDialog
{
public:
    CPasswordDlg(const QString& prompt, QWidget* parent);

    QString Answer() const;

private:
    QLineEdit* m_pAnswer;
};
