#include "pages/RowClick.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace {

class CSpaceClick final : public QObject
{
public:
    CSpaceClick(QAbstractItemView* view, std::function<void(int)> onClick)
        : QObject(view), m_pView(view), m_onClick(std::move(onClick))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && m_pView->currentIndex().isValid())
            m_onClick(m_pView->currentIndex().row());
        return false;
    }

private:
    QAbstractItemView* m_pView;
    std::function<void(int)> m_onClick;
};

} // namespace

void OnRowClick(QAbstractItemView* view, std::function<void(int row)> onClick)
{
    QObject::connect(view, &QAbstractItemView::clicked, view,
                     [onClick](const QModelIndex& index) { onClick(index.row()); });
    new CSpaceClick(view, std::move(onClick));
}
