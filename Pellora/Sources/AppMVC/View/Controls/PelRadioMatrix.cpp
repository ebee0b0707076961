/*
 * Two radio buttons share one exclusive button group whose ids are the column numbers, so the
 * checked button is the only record of the choice. Toggles, from the user or from code, move the
 * focus proxy; clicks are what reach the owner's callback.
 */
#include "PelRadioMatrix.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QStyle>

PelRadioMatrix::PelRadioMatrix(const QString& title0, const QString& title1, QWidget* parent) : QWidget(parent)
{
    auto* group = new QButtonGroup(this);
    const QString titles[2] = {title0, title1};
    for (int c = 0; c < 2; ++c) {
        mCells[c] = new QRadioButton(titles[c], this);
        group->addButton(mCells[c], c);
    }
    mCells[0]->setChecked(true);
    // Tab stops at the matrix once, on its chosen cell; the arrow keys move between the cells.
    setFocusPolicy(Qt::TabFocus);
    // Set by hand because the first cell was checked before the toggle handler below was
    // connected.
    setFocusProxy(mCells[0]);
    // One change toggles both cells; only the one becoming checked may take the proxy.
    QObject::connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked && (id == 0 || id == 1))
            setFocusProxy(mCells[id]);
    });
    mCellSize = QSize(80, 22);
    resize(2 * mCellSize.width(), mCellSize.height());
    // Clicks, unlike toggles, are not emitted by setChecked(), so selectCellAtColumn() changes the
    // choice without calling mOnChange.
    QObject::connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        if (mOnChange)
            mOnChange(id);
    });
    layoutCells();
}

int PelRadioMatrix::selectedColumn() const
{
    return mCells[1]->isChecked() ? 1 : 0;
}

void PelRadioMatrix::selectCellAtColumn(int column)
{
    if (column == 0 || column == 1)
        mCells[column]->setChecked(true);
}

int PelRadioMatrix::markWidth() const
{
    return style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, mCells[0]) +
           style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, mCells[0]);
}

QRadioButton* PelRadioMatrix::cellAtColumn(int column) const
{
    return column == 0 || column == 1 ? mCells[column] : nullptr;
}

void PelRadioMatrix::setCellSize(QSize size)
{
    mCellSize = size;
    layoutCells();
}

void PelRadioMatrix::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCells();
}

void PelRadioMatrix::layoutCells()
{
    for (int c = 0; c < 2; ++c)
        mCells[c]->setGeometry(c * mCellSize.width(), 0, mCellSize.width(), mCellSize.height());
}
