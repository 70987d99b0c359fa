#pragma once

#include <QString>

class QRect;
class QStatusBar;

// What the first pane of the status bar shows when nothing else is going on.
inline const QString kIdleText = QStringLiteral("Ready");

// The first pane: the message area, left of the CAP, NUM and SCRL indicators.
QRect FirstPaneRect(const QStatusBar& statusBar);
