#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

#include "CAppFixture.h"
#include "Screenshots.h"
#include "TreeItems.h"
#include "UserInput.h"
#include "app/CZephyrcaskView.h"
#include "controls/CFolderTreeCtrl.h"
#include "pages/CDefinePage.h"
#include "pages/CItemListModel.h"
#include "platform/SshSetUp.h"
#include "support/CTestSshServer.h"
#include "support/RunProgram.h"

namespace {

using CShown = CScriptedMessageBox::CShown;

constexpr int kReadWait = 30000; // a host that does not answer gives up within seconds; this is the far end

// The Define page of the running program with the profile "Docs" opened, its destination tree reaching the
// test's own sshd as the host "zc-test" of the ssh configuration. The server's sessions see a folder of the
// test's as their root, so a copy there is reached through the connection alone.
class RemoteDestinationTest : public CAppFixture
{
public:
    void SetUp() override
    {
        CAppFixture::SetUp();
        if (!m_server.Problem().empty())
            GTEST_SKIP() << m_server.Problem();
        m_ssh.emplace("ZEPHYRCASK_SSH", m_server.SshCommand());
        m_files.CreateFile("Letters/one.txt", "one");
        for (const char* folder : {"backups", "Music", "srv/deep"})
            std::filesystem::create_directories(m_server.Root() + "/" + folder);
        std::ofstream(m_server.Root() + "/not a folder.txt") << "x";
        std::string error;
        const std::optional<CResolvedHost> host = ResolveHost(CTestSshServer::Target(), &error);
        ASSERT_TRUE(host && !host->userKnownHostsFiles.empty()) << error;
        m_strKnownHosts = host->userKnownHostsFiles.front();
        m_strFiledKey = ReadWholeFile(m_strKnownHosts);
    }

    void StartOnTheDefinePage(const std::vector<CProfileItem>& items = {})
    {
        WriteEarlierSession({{"Docs", items, ""}});
        ASSERT_TRUE(Start());
        OpenProfile(QStringLiteral("Docs"));
        ShowTab(1);
    }
    CDefinePage& Page() const { return *View().DefinePage(); }
    CFolderTreeCtrl* Destination() const { return Page().DestinationTree(); }
    QString DestinationText() const { return Page().DestinationField()->text(); }

    // "Other machines" opened with a double click; the machine of this name below it.
    QTreeWidgetItem* OfferedMachine(const QString& name) const
    {
        DoubleClickItem(Destination(), Destination()->OtherMachinesItem());
        return ChildNamed(Destination()->OtherMachinesItem(), name);
    }
    // The line below a machine's node that says how its read went, once it says more than "reading...".
    static QString StatusAfterReading(const QTreeWidgetItem* machine)
    {
        const auto status = [machine] { return machine->childCount() == 1 ? machine->child(0)->text(0) : QString(); };
        const bool told =
            QTest::qWaitFor([&] { return !status().isEmpty() && status() != QStringLiteral("reading..."); }, kReadWait);
        return told ? status() : QStringLiteral("(still reading)");
    }
    static QStringList ChildTexts(const QTreeWidgetItem* item)
    {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i)
            texts.append(item->child(i)->text(0));
        return texts;
    }

    CTestSshServer m_server{true};
    std::optional<CScopedEnv> m_ssh;
    std::string m_strKnownHosts;
    std::string m_strFiledKey; // the line that files the server's key, as the test's set-up wrote it
};

// A port of 127.0.0.1 that takes connections and then says nothing, as a machine whose ssh hangs does.
class CSilentPort
{
public:
    CSilentPort() : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 8);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_nPort = ntohs(address.sin_port);
    }
    ~CSilentPort() { ::close(m_socket); }
    int Port() const { return m_nPort; }

private:
    int m_socket;
    int m_nPort = 0;
};

} // namespace

// The whole way by mouse: "Other machines" offers the host of the ssh configuration; its key, filed
// nowhere yet, is shown and trusted; its folders (folders only, in a file manager's order) are listed and
// one is picked; Add makes an item that copies there, and the Backup page's run puts the copy on the server.
TEST_F(RemoteDestinationTest, AFolderOfAnotherMachineIsPickedAfterItsKeyIsTrustedAndBackedUpTo)
{
    std::ofstream(m_strKnownHosts, std::ios::trunc) << "";
    StartOnTheDefinePage();
    DoubleClickItem(Page().SourceTree(), Page().SourceTree()->DesktopItem());
    ClickItem(Page().SourceTree(), ChildNamed(Page().SourceTree()->DesktopItem(), QStringLiteral("Letters")));

    QTreeWidgetItem* machine = OfferedMachine(QString::fromLatin1(CTestSshServer::kHost));
    ASSERT_NE(machine, nullptr) << ChildTexts(Destination()->OtherMachinesItem()).join(u'|').toStdString();
    EXPECT_EQ(ChildTexts(Destination()->OtherMachinesItem()).last(), QStringLiteral("Type a location..."));
    m_messages.QueueAnswer(IDYES);
    DoubleClickItem(Destination(), machine);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ChildNamed(machine, QStringLiteral("backups")) != nullptr; }, kReadWait))
        << ChildTexts(machine).join(u'|').toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return machine->childCount() == 3 && machine->child(2)->text(0) != QStringLiteral("reading..."); }));
    EXPECT_EQ(ChildTexts(machine),
              (QStringList{QStringLiteral("backups"), QStringLiteral("Music"), QStringLiteral("srv")}));

    const std::string name = "[127.0.0.1]:" + std::to_string(m_server.Port());
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    const CShown& asked = m_messages.Shown()[0];
    EXPECT_EQ(asked.strCaption, "Unknown host key");
    EXPECT_EQ(asked.nType, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(asked.strText.rfind("The host key of " + name +
                                      " is not known yet.\nIts ED25519 key has the "
                                      "fingerprint\nSHA256:",
                                  0),
              0u)
        << asked.strText;
    std::istringstream filed(m_strFiledKey);
    std::string host, type, key;
    filed >> host >> type >> key;
    EXPECT_NE(ReadWholeFile(m_strKnownHosts).find(" ssh-ed25519 " + key), std::string::npos)
        << "the key trusted is filed";

    ClickItem(Destination(), ChildNamed(machine, QStringLiteral("backups")));
    EXPECT_EQ(DestinationText(), QStringLiteral("zc-test:/backups/"));
    Screenshot(View().window(), QStringLiteral("define-other-machine"));
    PressButton("addButton");
    ASSERT_EQ(Page().ItemList()->Items().size(), 1u);
    EXPECT_EQ(Page().ItemList()->Items()[0].strTo, "zc-test:/backups/Letters");

    ShowTab(2);
    PressButton("backupButton");
    EXPECT_EQ(ReadWholeFile(m_server.Root() + "/backups/Letters/one.txt"), "one");
    EXPECT_EQ(m_messages.Shown().size(), 1u) << "the key is known now: nothing more is asked";
}

// A key other than the one filed is refused, loudly, naming where the old one is filed; nothing is read
// from the machine and nothing is added to known_hosts.
TEST_F(RemoteDestinationTest, AChangedHostKeyIsRefusedAndKnownHostsStaysAsItWas)
{
    const CTempDir keys;
    RunProgram("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", keys.Path("other")});
    const std::string other = ReadWholeFile(keys.Path("other.pub"));
    const std::string wrong = "[127.0.0.1]:" + std::to_string(m_server.Port()) + " " + other;
    std::ofstream(m_strKnownHosts, std::ios::trunc) << wrong;
    StartOnTheDefinePage();

    QTreeWidgetItem* machine = OfferedMachine(QString::fromLatin1(CTestSshServer::kHost));
    ASSERT_NE(machine, nullptr);
    DoubleClickItem(Destination(), machine);
    EXPECT_EQ(StatusAfterReading(machine), QStringLiteral("Not read: the machine's host key has changed"));
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    const CShown& refused = m_messages.Shown()[0];
    EXPECT_EQ(refused.strCaption, "Host key changed");
    EXPECT_EQ(refused.nType, MB_ICONSTOP);
    EXPECT_EQ(refused.strText.rfind(
                  "WARNING: THE HOST KEY OF [127.0.0.1]:" + std::to_string(m_server.Port()) + " HAS CHANGED.", 0),
              0u)
        << refused.strText;
    EXPECT_NE(refused.strText.find(m_strKnownHosts + " line 1."), std::string::npos) << refused.strText;
    EXPECT_EQ(ReadWholeFile(m_strKnownHosts), wrong);
    ClickItem(Destination(), machine->child(0));
    EXPECT_EQ(DestinationText(), QString()) << "the line that says why is no folder";
}

// A key the person does not trust leaves the machine unread and known_hosts as it was; a location typed in
// the dialog is checked before it is taken.
TEST_F(RemoteDestinationTest, AKeyNotTrustedLeavesTheMachineUnread)
{
    std::ofstream(m_strKnownHosts, std::ios::trunc) << "";
    StartOnTheDefinePage();
    QTreeWidgetItem* machine = OfferedMachine(QString::fromLatin1(CTestSshServer::kHost));
    ASSERT_NE(machine, nullptr);
    m_messages.QueueAnswer(IDNO);
    DoubleClickItem(Destination(), machine);
    EXPECT_EQ(StatusAfterReading(machine), QStringLiteral("Not read: its host key was not trusted"));
    EXPECT_EQ(ReadWholeFile(m_strKnownHosts), "");
}

// A machine that does not answer (a closed port; a port that takes the connection and then says nothing)
// shows why on its node within seconds; meanwhile "reading..." shows and the window answers clicks. The
// location is typed in the dialog, by keys; the entry that asks for it opens by a double click, or by the
// Right key as a folder does.
TEST_F(RemoteDestinationTest, AMachineThatDoesNotAnswerShowsWhyOnItsNodeWhileTheWindowAnswers)
{
    const CSilentPort silent;
    StartOnTheDefinePage();
    const struct
    {
        int port;
        bool byKeys;
    } cases[] = {{FreeLocalPort(), false}, {silent.Port(), true}};
    for (const auto& [port, byKeys] : cases) {
        SCOPED_TRACE(port);
        const QString location = QStringLiteral("sftp://127.0.0.1:%1/").arg(port);
        DoubleClickItem(Destination(), Destination()->OtherMachinesItem());
        QTreeWidgetItem* ask = ChildNamed(Destination()->OtherMachinesItem(), QStringLiteral("Type a location..."));
        ASSERT_NE(ask, nullptr);
        WhenModal([&](QWidget* dialog) {
            EXPECT_EQ(QApplication::focusWidget(), dialog->findChild<QLineEdit*>(QStringLiteral("locationEdit")));
            Type(QStringLiteral("no machine"));
            Key(Qt::Key_Return);
            EXPECT_EQ(QApplication::activeModalWidget(), dialog) << "a local path is refused with a hint";
            Key(Qt::Key_A, Qt::ControlModifier);
            Type(location);
            Screenshot(dialog, QStringLiteral("other-machine-dialog"));
            Key(Qt::Key_Return);
        });
        if (byKeys) {
            ClickItem(Destination(), ask);
            Key(Qt::Key_Right);
        } else {
            DoubleClickItem(Destination(), ask);
        }
        QTreeWidgetItem* machine = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            machine = ChildNamed(Destination()->OtherMachinesItem(), location);
            return machine != nullptr && machine->childCount() > 0;
        }));
        EXPECT_EQ(Destination()->currentItem(), machine);
        EXPECT_EQ(ChildTexts(machine), QStringList{QStringLiteral("reading...")});
        ClickItem(Destination(), Destination()->DesktopItem());
        EXPECT_EQ(DestinationText().toStdString(), m_files.Path()) << "the window answers while the machine is asked";
        EXPECT_EQ(StatusAfterReading(machine).toStdString(),
                  "127.0.0.1 port " + std::to_string(port) + " did not answer with a host key within 5 seconds");
        Screenshot(View().window(), QStringLiteral("define-machine-not-answering"));
        // Closed again, for the next location to be offered below it.
        DoubleClickItem(Destination(), Destination()->OtherMachinesItem());
    }
    const std::vector<CShown> refused{{"INFO BOX",
                                       "\"no machine\" is no location on another machine: write user@host:/folder "
                                       "or sftp://host/folder.",
                                       MB_ICONINFORMATION},
                                      {"INFO BOX",
                                       "\"no machine\" is no location on another machine: write user@host:/folder "
                                       "or sftp://host/folder.",
                                       MB_ICONINFORMATION}};
    EXPECT_EQ(m_messages.Shown(), refused);
}

// A run from the Backup page to a machine whose key is filed nowhere asks, as the tree does: No leaves the
// item not copied (the log says so) and known_hosts as it was, and is not asked again in that run; Yes files
// the key and copies.
TEST_F(RemoteDestinationTest, ABackupToAMachineWithAnUnknownKeyAsksFirst)
{
    std::ofstream(m_strKnownHosts, std::ios::trunc) << "";
    StartOnTheDefinePage({{m_files.Path("Letters"), "zc-test:/backups/Letters", EItemKind::Folder}});
    ShowTab(2);
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        m_messages.Clear();
        m_messages.QueueAnswer(answer);
        PressButton("backupButton");
        ASSERT_GE(m_messages.Shown().size(), 1u);
        EXPECT_EQ(m_messages.Shown()[0].strCaption, "Unknown host key");
        EXPECT_NE(m_messages.Shown()[0].strText.find("fingerprint\nSHA256:"), std::string::npos);
        const bool copied = answer == IDYES;
        EXPECT_EQ(ReadWholeFile(m_server.Root() + "/backups/Letters/one.txt"), copied ? "one" : "");
        EXPECT_EQ(ReadWholeFile(m_strKnownHosts).empty(), !copied);
        EXPECT_EQ(m_messages.Shown().size(), 1u) << "asked once; the answer is not told back";
    }
}
