#pragma once

class QString;
class QWidget;

// A painted band that shows a status or a count (a run's "Ready", the Define page's item count) is, to a
// screen reader, a status bar whose name is the text it shows; each change of the text is announced as a
// change of that name. The first call makes the band such a status, and must come before anything else
// about the band is told to a screen reader (its description, say), which would fix its role for good;
// call it again whenever the text changes.
void SetStatusText(QWidget* band, const QString& text);
