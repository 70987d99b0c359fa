/*
 * An event filter on the view's viewport catches tooltip events and asks the model for the
 * Qt::ToolTipRole text of the cell under the pointer. When there is text, it shows it at that cell
 * and takes the event; otherwise it lets the event go on.
 */
#include "pages/ModelToolTip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace {

class CModelToolTip final : public QObject
{
public:
    explicit CModelToolTip(QAbstractItemView* view) : QObject(view), m_pView(view) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        // A point below the rows gives an invalid index, whose data is empty, so the event passes
        // on.
        const QModelIndex index = m_pView->indexAt(help->pos());
        const QString text = index.data(Qt::ToolTipRole).toString();
        if (text.isEmpty())
            return false;
        // Passing the cell's visualRect keeps the tip up only while the pointer stays within that
        // cell.
        QToolTip::showText(help->globalPos(), text, m_pView->viewport(), m_pView->visualRect(index));
        return true;
    }

private:
    QAbstractItemView* m_pView;
};

} // namespace

void ShowModelToolTips(QAbstractItemView* view)
{
    view->viewport()->installEventFilter(new CModelToolTip(view));
}
