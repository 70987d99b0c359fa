#include "pages/RowClick.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QTimer>

namespace {

// Keeps the chosen row and the view's highlight one. The row is held as a persistent index, so it
// follows its item when rows come and go before it.
class CChosenRow final : public QObject
{
public:
    CChosenRow(QAbstractItemView* view, std::function<void(int)> onChange)
        : QObject(view), m_pView(view), m_onChange(std::move(onChange))
    {
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        QItemSelectionModel* selection = view->selectionModel();
        connect(selection, &QItemSelectionModel::selectionChanged, this, &CChosenRow::FollowTheView);
        connect(selection, &QItemSelectionModel::currentChanged, this, &CChosenRow::FollowTheView);
        QAbstractItemModel* model = view->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, &CChosenRow::Report);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &CChosenRow::Report);
        connect(model, &QAbstractItemModel::layoutChanged, this, &CChosenRow::Report);
        // A refilled list has no chosen row. Said once the reset is over: a tree widget resets its rows while
        // it is being destroyed, when neither it nor its page may be touched any more.
        connect(model, &QAbstractItemModel::modelReset, this, [this] { QTimer::singleShot(0, this, &CChosenRow::Report); });
        Choose({});
    }

    void Choose(const QModelIndex& row)
    {
        m_chosen = row.isValid() ? row.siblingAtColumn(0) : QModelIndex();
        ShowTheChoice();
    }

private:
    // What the view did is taken as the choice when it highlights a row: a click, a key, or the row it
    // moves the highlight to when the highlighted one is removed. Anything else (a click below the rows,
    // the first row made current by the focus, Ctrl+Space) is put back to the choice.
    void FollowTheView()
    {
        if (m_bShowing)
            return;
        const QItemSelectionModel* selection = m_pView->selectionModel();
        const QModelIndexList rows = selection->selectedRows();
        if (!rows.isEmpty())
            m_chosen = rows.first();
        else if (!selection->currentIndex().isValid())
            m_chosen = QPersistentModelIndex(); // no person unsets the current row: its rows are going
        if (IsShown())
            Report();
        else
            ShowTheChoice();
    }

    bool IsShown() const
    {
        const QItemSelectionModel* selection = m_pView->selectionModel();
        const QModelIndexList rows = selection->selectedRows();
        return m_chosen.isValid() ? selection->currentIndex().row() == m_chosen.row() && rows.size() == 1 &&
                                        rows.first().row() == m_chosen.row()
                                  : !selection->currentIndex().isValid() && rows.isEmpty();
    }

    void ShowTheChoice()
    {
        m_bShowing = true;
        QItemSelectionModel* selection = m_pView->selectionModel();
        if (m_chosen.isValid()) {
            selection->setCurrentIndex(m_chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else {
            selection->clearSelection();
            // Through the view, which then leaves the current row unset when it gets the focus.
            m_pView->setCurrentIndex({});
        }
        m_bShowing = false;
        Report();
    }

    void Report()
    {
        const int row = m_chosen.isValid() ? m_chosen.row() : -1;
        if (row == m_nReported)
            return;
        m_nReported = row;
        m_onChange(row);
    }

    QAbstractItemView* m_pView;
    std::function<void(int)> m_onChange;
    QPersistentModelIndex m_chosen;
    int m_nReported = -1;
    bool m_bShowing = false;
};

CChosenRow* ChosenRowOf(QAbstractItemView* view)
{
    for (QObject* child : view->children()) {
        if (auto* chosen = dynamic_cast<CChosenRow*>(child))
            return chosen;
    }
    return nullptr;
}

} // namespace

void OnRowClick(QAbstractItemView* view, std::function<void(int row)> onClick)
{
    new CChosenRow(view, std::move(onClick));
}

void ForgetRowClick(QAbstractItemView* view)
{
    if (CChosenRow* chosen = ChosenRowOf(view))
        chosen->Choose({});
}

void MoveRowClick(QAbstractItemView* view, int row)
{
    if (CChosenRow* chosen = ChosenRowOf(view))
        chosen->Choose(view->model()->index(row, 0));
}
