#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <thread>

#include "CAppFixture.h"
#include "UserInput.h"
#include "app/CZephyrcaskView.h"
#include "engine/CopyProgress.h"
#include "pages/CBackupPage.h"

namespace {

using ProgressWindowAccessTest = CAppFixture;

// What a screen reader meets in a window: role, name and description of each object shown, depth first.
struct CMet
{
    QAccessible::Role role;
    QString name;
    QString description;
};

void Meet(QAccessibleInterface* object, std::vector<CMet>& met)
{
    if (object == nullptr || object->state().invisible)
        return;
    met.push_back({object->role(), object->text(QAccessible::Name), object->text(QAccessible::Description)});
    for (int i = 0; i < object->childCount(); ++i)
        Meet(object->child(i), met);
}

} // namespace

// The progress window shows only while a copy takes long, so the screen reader's walk of the window never
// meets it: here its bar, its texts and its button are each named, and its texts say what they are.
TEST_F(ProgressWindowAccessTest, BarTextsAndCancelHaveNamesAndSayWhatTheyAre)
{
    ASSERT_TRUE(Start());
    std::vector<CMet> met;
    WhenModal([&](QWidget* window) {
        QTest::qWait(100); // a refresh or two of the texts
        Meet(QAccessible::queryAccessibleInterface(window), met);
        Click(window->findChild<QWidget*>(QStringLiteral("cancelButton")));
    });
    View().BackupPage()->PerformFileOperation([](CCopyMonitor& monitor) {
        for (int i = 0; i < 1000 && !monitor.IsCancelled(); ++i) {
            monitor.OnProgress({static_cast<std::uint64_t>(i), 1000, 0, 0, "/slow/file"});
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    ASSERT_FALSE(met.empty()) << "the progress window showed";
    const auto has = [&met](QAccessible::Role role, const QString& name, const QString& description) {
        return std::any_of(met.begin(), met.end(), [&](const CMet& m) {
            return m.role == role && m.name == name && m.description == description;
        });
    };
    EXPECT_TRUE(has(QAccessible::ProgressBar, QStringLiteral("Copy progress"), QString()));
    EXPECT_TRUE(has(QAccessible::StaticText, QStringLiteral("/slow/file"), QStringLiteral("The file being copied")));
    EXPECT_TRUE(has(QAccessible::PushButton, QStringLiteral("Cancel"),
                    QStringLiteral("Stops the copy after the file being copied")));
    for (const CMet& m : met) {
        const bool worked = m.role == QAccessible::ProgressBar || m.role == QAccessible::PushButton ||
                            m.role == QAccessible::StaticText;
        EXPECT_FALSE(worked && m.name.trimmed().isEmpty()) << "a nameless object of role " << m.role;
    }
}
