#pragma once

#include <QFrame>
#include <QStringList>

// The status word of a run's page: bold cyan on black, right-aligned, in a sunken frame. To a screen
// reader it is a status whose name is the word painted, announced each time another word is painted.
class CStatusArea final : public QFrame
{
public:
    CStatusArea(QStringList words, QWidget* parent);

    void SetIndex(int index) { m_nIndex = index; }
    int Index() const { return m_nIndex; }
    // The word the area shows when it is next painted, and the one it showed when it was last painted.
    QString Word() const { return m_words.value(m_nIndex); }
    const QString& ShownWord() const { return m_strShown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_words;
    int m_nIndex = 0;
    QString m_strShown;
};
