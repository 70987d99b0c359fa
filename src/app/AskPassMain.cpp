// zephyrcask-askpass: what ssh runs (SSH_ASKPASS) when the window's connection to another machine needs a
// password or a key's passphrase. It shows ssh's prompt in a box, the answer typed unseen, and hands the
// answer to ssh on its standard output, the one place it goes. Exits 1 when the person cancels.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/CPasswordDlg.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QString prompt = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Password:");
    // ssh asks some things to be confirmed (a key of the agent used), or only told.
    const char* kind = std::getenv("SSH_ASKPASS_PROMPT");
    if (kind != nullptr && std::strcmp(kind, "confirm") == 0)
        return QMessageBox::question(nullptr, QStringLiteral("Zephyrcask: other machine"), prompt) == QMessageBox::Yes
                   ? 0
                   : 1;
    if (kind != nullptr && std::strcmp(kind, "none") == 0) {
        QMessageBox::information(nullptr, QStringLiteral("Zephyrcask: other machine"), prompt);
        return 0;
    }
    CPasswordDlg dialog(prompt, nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return 1;
    const QByteArray answer = dialog.Answer().toUtf8();
    std::fwrite(answer.constData(), 1, static_cast<std::size_t>(answer.size()), stdout);
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
