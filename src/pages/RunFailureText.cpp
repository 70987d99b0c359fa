/*
 * Words a failed run's items for its log row. The tooltip shows at most kShownItems items, each
 * with at most kShownProblems problems, and only counts the rest. Names and problems go through
 * EscapeText, so a newline inside one cannot split its line.
 */
#include "pages/RunFailureText.h"

#include <QStringList>
#include <algorithm>

#include "qtbase/QtText.h"
#include "store/LogFailuresText.h"

namespace {

constexpr std::size_t kShownItems = 3;
constexpr std::size_t kShownProblems = 2;

QString Counted(std::size_t count, const char* one, const char* many)
{
    // Counted(1, "item", "items") gives "1 item", and any other count, zero included, takes the
    // plural: "0 items".
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString Shown(const std::string& text)
{
    return ToQt(EscapeText(text));
}

} // namespace

QString FailureHeadline(const QString& kindWord, const std::vector<CItemFailure>& failures)
{
    return QStringLiteral("%1 failed: %2 not copied").arg(kindWord, Counted(failures.size(), "item", "items"));
}

QString FailureToolTip(const QString& kindWord, const std::vector<CItemFailure>& failures)
{
    QStringList lines{FailureHeadline(kindWord, failures) + QLatin1Char('.')};
    const std::size_t items = std::min(failures.size(), kShownItems);
    for (std::size_t i = 0; i < items; ++i) {
        const std::vector<std::string>& problems = failures[i].problems;
        lines.append(Shown(failures[i].strItem));
        const std::size_t shown = std::min(problems.size(), kShownProblems);
        for (std::size_t p = 0; p < shown; ++p)
            lines.append(QStringLiteral("    ") + Shown(problems[p]));
        // With five problems, two are shown and then "    ... and 3 more problems".
        if (problems.size() > shown)
            lines.append(QStringLiteral("    ... and ") +
                         Counted(problems.size() - shown, "more problem", "more problems"));
    }
    // With four failed items, three are listed and then "... and 1 more item".
    if (failures.size() > items)
        lines.append(QStringLiteral("... and ") + Counted(failures.size() - items, "more item", "more items"));
    return lines.join(QLatin1Char('\n'));
}
