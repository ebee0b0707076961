// The main window's layout rules are written in the platform's y-up view coordinates: a
// view's frame has its origin at the bottom left of its superview. These helpers read and
// set a widget's geometry in that form; everything else in this folder works with them.
//
// A child placed this way keeps its distance to the top edge when its parent later grows
// (Qt keeps y-down positions), which is how the views of the main window are anchored.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

namespace PelViewFrame {

// The height that y-up frames inside `parent` are measured against.
inline int parentHeight(const QWidget* view)
{
    return view && view->parentWidget() ? view->parentWidget()->height() : 0;
}

// A y-up rectangle inside a view of height h as Qt's y-down rectangle, and back.
inline QRect flipped(const QRect& r, int h)
{
    return QRect(r.x(), h - r.y() - r.height(), r.width(), r.height());
}

// The view's frame in its superview, y-up. A view without a superview answers its Qt
// geometry unchanged.
inline QRect frame(const QWidget* view)
{
    if (!view)
        return {};
    if (!view->parentWidget())
        return view->geometry();
    return flipped(view->geometry(), parentHeight(view));
}

inline void setFrame(QWidget* view, const QRect& frameYUp)
{
    if (!view)
        return;
    if (!view->parentWidget()) {
        view->setGeometry(frameYUp);
        return;
    }
    view->setGeometry(flipped(frameYUp, parentHeight(view)));
}

inline void setFrameOrigin(QWidget* view, const QPoint& originYUp)
{
    if (view)
        setFrame(view, QRect(originYUp, view->size()));
}

inline void setFrameX(QWidget* view, int x)
{
    if (view)
        view->move(x, view->y());
}

// (0, 0, width, height).
inline QRect bounds(const QWidget* view)
{
    return view ? QRect(QPoint(0, 0), view->size()) : QRect();
}

// A y-up point of `from` in the y-up coordinates of `to` (both in one window).
inline QPoint convertPoint(const QPoint& pointYUp, const QWidget* from, const QWidget* to)
{
    if (!from || !to)
        return pointYUp;
    const QPoint qtFrom(pointYUp.x(), from->height() - pointYUp.y());
    const QPoint qtTo = to->mapFrom(from->window(), from->mapTo(from->window(), qtFrom));
    return QPoint(qtTo.x(), to->height() - qtTo.y());
}

}  // namespace PelViewFrame
