/*
 * Opens the password dialog twice, once ended by Return and once by Escape. Inside each modal loop
 * it checks that the prompt label shows the prompt trimmed, that the answer field has the focus,
 * and that typed text is not shown as typed. Only the accepted run's answer is compared, since the
 * rejected one gives no answer to check.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "Screenshots.h"
#include "UserInput.h"
#include "controls/CPasswordDlg.h"

// The box ssh asks through shows ssh's prompt and takes the answer typed unseen, by keys alone: Enter gives
// it, Escape gives nothing.
TEST(PasswordBoxTest, ShowsSshsPromptAndTakesTheAnswerUnseen)
{
    const QString prompt = QStringLiteral("Enter passphrase for key '/home/ann/.ssh/id_ed25519': ");
    const struct
    {
        Qt::Key last;
        int result;
        const char* answer;
    } cases[] = {{Qt::Key_Return, QDialog::Accepted, "open sesame"}, {Qt::Key_Escape, QDialog::Rejected, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        CPasswordDlg dialog(prompt, nullptr);
        WhenModal([&](QWidget* modal) {
            // The label's text is compared with the prompt trimmed, because the prompt ends in a
            // space.
            EXPECT_EQ(modal->findChild<QLabel*>(QStringLiteral("prompt"))->text(), prompt.trimmed());
            auto* field = modal->findChild<QLineEdit*>(QStringLiteral("answer"));
            EXPECT_EQ(QApplication::focusWidget(), field);
            Type(QStringLiteral("open sesame"));
            EXPECT_NE(field->displayText(), QStringLiteral("open sesame")) << "the answer shows as dots only";
            Screenshot(modal, QStringLiteral("password-box"));
            Key(c.last);
        });
        EXPECT_EQ(dialog.exec(), c.result);
        if (c.result == QDialog::Accepted) {
            EXPECT_EQ(dialog.Answer(), QString::fromLatin1(c.answer));
        }
    }
}
