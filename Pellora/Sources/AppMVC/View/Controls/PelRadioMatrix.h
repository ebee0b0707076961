// PelRadioMatrix: a one-row matrix of two radio cells, the main window's yes/no choices.
// Column 0 is the first cell. The cells are laid out side by side at the matrix's cell size;
// the matrix's width is what its owner sets (twice the cell width when fitted to titles).
#pragma once

#include <QSize>
#include <QWidget>

#include <functional>

class QRadioButton;

class PelRadioMatrix : public QWidget {
public:
    PelRadioMatrix(const QString& title0, const QString& title1, QWidget* parent = nullptr);

    int selectedColumn() const;
    void selectCellAtColumn(int column);
    // The cell of column 0 or 1; null otherwise.
    QRadioButton* cellAtColumn(int column) const;
    QSize cellSize() const { return mCellSize; }
    // The width a cell's radio mark and its gap take beside the title.
    int markWidth() const;
    void setCellSize(QSize size);
    // Called with the new column when the user picks a cell.
    void setOnChange(std::function<void(int)> onChange) { mOnChange = std::move(onChange); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCells();
    QRadioButton* mCells[2] = {nullptr, nullptr};
    QSize mCellSize;
    std::function<void(int)> mOnChange;
};
