#pragma once

#include <QString>
#include <vector>

#include "store/RunFailures.h"

// A failed run in words for its log row. kindWord is "Backup" or "Restore".

// One line: how many items were not copied ("Backup failed: 2 items not copied").
QString FailureHeadline(const QString& kindWord, const std::vector<CItemFailure>& failures);
// The headline, then the first items each with its first problems, indented; the rest only counted, so
// that a run of many failed items still fits a tooltip. A name's control bytes and backslashes are
// escaped as in the failures file, so that each stays on its line.
QString FailureToolTip(const QString& kindWord, const std::vector<CItemFailure>& failures);
