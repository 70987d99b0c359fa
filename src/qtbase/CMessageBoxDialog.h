#pragma once

#include <QMessageBox>

class QLabel;
class QTextEdit;

// The window's message box. The program's texts are written for a box of fixed width, each line padded
// to its edge with tabs and spaces; shown without that padding, and never wrapped, each line of the text
// stays one line at any font or screen scale. The details (Show Details...) are a read-only list in a
// fixed-pitch font, so columns padded with spaces line up, that opens about 20 lines high and grows with
// the box, which can then be resized. It stays a QMessageBox, which keeps the platform's keys (Enter for
// the default button).
class CMessageBoxDialog final : public QMessageBox
{
public:
    // No details, no Show Details... button.
    CMessageBoxDialog(Icon icon, const QString& caption, const QString& text, const QString& details, QWidget* owner);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // QMessageBox fixes its size, wrapping a text it finds wide, when it shows and at each Show/Hide
    // Details; this sizes it again after it has.
    void FitContents();
    void OpenDetails();

    // QMessageBox's own label of the text and list of the details (none without details).
    QLabel* m_pText;
    QTextEdit* m_pDetails = nullptr;
};
