/*
 * Shows the whole text of a line edit or of a view's item as a tooltip when that text is drawn
 * cut, and hides any tooltip otherwise. An event filter owned by the widget takes its tooltip
 * events, and CutTextAt measures the text against the room it is drawn in.
 */
#include "qtbase/FullTextToolTip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QStyle>
#include <QToolTip>

namespace {

// The text of whatever sits at a point of the watched widget, when it is drawn cut; otherwise empty.
QString CutTextAt(QObject* watched, const QPoint& pos)
{
    if (auto* field = qobject_cast<QLineEdit*>(watched)) {
        // A line edit keeps a two-pixel margin inside its frame on each side.
        const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
        // Example: a contents width of 100 with a 2-pixel frame leaves 100 - 4 - 4 = 92 pixels.
        const int room = field->contentsRect().width() - 2 * frame - 4;
        return field->fontMetrics().horizontalAdvance(field->text()) > room ? field->text() : QString();
    }
    // For a view, the filter sits on the viewport, so the view is its parent and pos is in
    // viewport coordinates, as indexAt takes it.
    auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
    if (view == nullptr)
        return {};
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid())
        return {};
    return view->sizeHintForIndex(index).width() > view->visualRect(index).width() ? index.data().toString()
                                                                                   : QString();
}

class CFullTextToolTip final : public QObject
{
public:
    explicit CFullTextToolTip(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = CutTextAt(watched, help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, qobject_cast<QWidget*>(watched));
        // Every tooltip event is consumed, so a tooltip the widget or item sets itself never
        // shows.
        return true;
    }
};

} // namespace

void ShowFullTextWhenCut(QAbstractItemView* view)
{
    // The filter is parented to the view and is deleted with it.
    view->viewport()->installEventFilter(new CFullTextToolTip(view));
}

void ShowFullTextWhenCut(QLineEdit* field)
{
    field->installEventFilter(new CFullTextToolTip(field));
}
